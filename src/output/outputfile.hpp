#pragma once
// The output file: an optional header line, then every address followed by
// the separator. Each step reports whether it completed.

#include <string>
#include <string_view>
#include <vector>

namespace pellacot {

inline constexpr std::string_view headerline = "E-mail Address";

// Creates the file anew (emptying an existing one) with the header line and CR LF when asked.
bool createoutputfile(const std::string& path, bool header);

// Appends the address and the separator to the existing file; a missing file is a failure.
bool appendaddress(const std::string& path, std::string_view address, std::string_view separator);

// Rewrites the file with every entry followed by CR LF; no header, no separator.
bool rewritesorted(const std::string& path, const std::vector<std::string>& entries);

}  // namespace pellacot
