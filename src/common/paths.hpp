#pragma once
// Path and size helpers. The native separator is '/' on Linux; on Windows
// '\\' and ':' also split paths.

#include "platform/pathsyntax.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace pellacot {

inline constexpr char pathseparator = platform::pathseparator;

bool isseparator(char c);

// Everything after the last separator (the file name part).
std::string filenamepart(std::string_view path);
// Everything up to and including the last separator; empty when there is none.
std::string folderpart(std::string_view path);
// From the last '.' of the file name part to the end, dot included; empty without a dot.
std::string extensionof(std::string_view path);
// folder + separator + name; a folder that already ends with a separator (the
// root) gets no second one, and an empty folder gives "/name".
std::string joinpath(std::string_view folder, std::string_view name);

// The file name without its folder and without the part from its last '.' on.
std::string basename(std::string_view path);

// What a path names; anything that is not a folder (a device or a pipe too) counts as a file.
enum class PathKind { missing, folder, file };
PathKind pathkind(const std::string& path);
bool fileexists(const std::string& path);  // pathkind == PathKind::file

// Size of a file in bytes, 0 when there is no such file.
std::int64_t filesize(const std::string& path);
// Total size of all files below a folder; an unreadable folder counts 0.
std::int64_t foldersize(const std::string& path);
// 0 for a missing path, foldersize for a folder, filesize otherwise.
std::int64_t pathsize(const std::string& path);

// Drops one trailing separator.
void striptrailingbackslash(std::string& path);

}  // namespace pellacot
