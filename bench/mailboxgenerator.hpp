#pragma once
// Writes a mail-folder-like file for the scanner benchmark: messages of
// header lines with <addresses> and message ids, plain text, HTML bodies
// full of tags and some base64 attachments, stored in blocks of 512 data
// bytes behind a 16-byte binary block header, as a mail folder file holds
// them. The same seed always gives the same bytes.

#include <cstdint>
#include <string>

namespace pellacot::bench {

// Fills `path` with exactly `size` bytes. Returns false when the file cannot be written.
bool generatemailbox(const std::string& path, std::uint64_t size, std::uint64_t seed);

// Fills `path` with copies of `source` up to exactly `size` bytes.
bool repeatfile(const std::string& source, const std::string& path, std::uint64_t size);

}  // namespace pellacot::bench
