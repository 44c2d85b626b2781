#pragma once
// The output file: an optional header line, then every address followed by
// the separator. Each step reports whether it completed.

#include <string>
#include <string_view>
#include <vector>

namespace pellacot {

inline constexpr std::string_view headerline = "E-mail Address";

// Whether a spreadsheet opens the file at path as comma-separated values:
// its name ends in ".csv", in any letter case.
bool opensinspreadsheet(std::string_view path);

// Whether an address must be written behind an apostrophe in an output
// file that a spreadsheet opens. The byte scan's addresses are made only of
// letters, digits, '.', '_', '-' and '@' and never start with '@': one may
// start with '-' but can then call or link nothing, and stays as it is, so
// the byte scan's output never changes. An address read from a message
// header may be anything an address may be ("=cmd|'/c calc'!a0@example.org"):
// one that starts like a formula (exporttext's startslikeformula) other than
// such a '-' gets the apostrophe that makes a spreadsheet show it as text.
bool needsapostrophe(std::string_view address);

// The address as the output file at path holds it: with the apostrophe
// when the path opens in a spreadsheet and the address needs it.
std::string outputentry(std::string_view path, std::string_view address);

// Creates the file anew (emptying an existing one) with the header line and CR LF when asked.
bool createoutputfile(const std::string& path, bool header);

// Appends the address (as outputentry gives it) and the separator to the
// existing file; a missing file is a failure.
bool appendaddress(const std::string& path, std::string_view address, std::string_view separator);

// Rewrites the file with every entry (as outputentry gives it) followed by
// CR LF; no header, no separator.
bool rewritesorted(const std::string& path, const std::vector<std::string>& entries);

}  // namespace pellacot
