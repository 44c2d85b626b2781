#pragma once
// Whole-file reads and writes with every step's status checked. Files are
// byte strings: no character set or line-end conversion happens here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellacot {

inline constexpr std::string_view crlf = "\r\n";

// The whole file, or nothing when it cannot be opened or read or is not a
// regular file (a device or a pipe might never end). With uptonul the text
// ends at the first byte 0 and nothing after it is read.
std::optional<std::string> readwholefile(const std::string& path, bool uptonul = false);

// Splits at CR LF, a lone CR and a lone LF. A final line end does not start
// another line; an empty text has no lines.
std::vector<std::string> splitlines(std::string_view text);

// Each line followed by CR LF.
std::string joinlines(const std::vector<std::string>& lines);

// Creates the file (emptying an existing one), writes the bytes, closes it.
bool writewholefile(const std::string& path, std::string_view bytes);

// Opens an existing file for appending, writes the bytes, closes it. A missing
// file is a failure: this never creates one.
bool appendtofile(const std::string& path, std::string_view bytes);

}  // namespace pellacot
