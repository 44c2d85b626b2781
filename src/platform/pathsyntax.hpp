#pragma once
// How the system spells paths: the separator it writes, and the characters
// that split a path into its parts ('/' on Linux; '\\', '/' and the drive's
// ':' on Windows).

namespace pellacot::platform {

#ifdef _WIN32
inline constexpr char pathseparator = '\\';
constexpr bool isseparator(char c) { return c == '\\' || c == '/' || c == ':'; }
#else
inline constexpr char pathseparator = '/';
constexpr bool isseparator(char c) { return c == '/'; }
#endif

}  // namespace pellacot::platform
