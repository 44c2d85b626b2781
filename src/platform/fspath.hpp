#pragma once
// std::filesystem paths from and to the program's UTF-8 path text. A path
// made from a plain std::string is read in the system's 8-bit code page on
// Windows, which cannot name most files; UTF-8 text names every file on
// both systems (on Linux the bytes pass unchanged).

#include <filesystem>
#include <string>
#include <string_view>

namespace pellacot::platform {

inline std::filesystem::path fspath(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace pellacot::platform
