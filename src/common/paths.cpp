#include "common/paths.hpp"

#include "common/strings.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <filesystem>

namespace pellacot {

bool isseparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/' || c == ':';
#else
    return c == '/';
#endif
}

static std::size_t afterlastseparator(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (isseparator(path[i - 1])) return i;
    return 0;
}

std::string filenamepart(std::string_view path) { return std::string(path.substr(afterlastseparator(path))); }

std::string folderpart(std::string_view path) {
    return std::string(path.substr(0, afterlastseparator(path)));
}

std::string extensionof(std::string_view path) {
    const std::string name = filenamepart(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string joinpath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (out.empty() || !isseparator(out.back())) out += pathseparator;
    out += name;
    return out;
}

std::string basename(std::string_view path) {
    const std::string name = filenamepart(path);
    const std::size_t a = lastpos(".", name);
    if (a >= 2) return name.substr(0, a - 1);
    if (a == 1) return std::string();
    return name;
}

PathKind pathkind(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return PathKind::missing;
    return S_ISDIR(st.st_mode) ? PathKind::folder : PathKind::file;
}

bool fileexists(const std::string& path) { return pathkind(path) == PathKind::file; }

std::int64_t filesize(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    return static_cast<std::int64_t>(st.st_size);
}

std::int64_t foldersize(const std::string& path) {
    std::string folder = path;
    striptrailingbackslash(folder);
    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr) return 0;
    std::int64_t total = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string child = joinpath(folder, name);
        struct stat st {};
        if (::lstat(child.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            total += foldersize(child);
        else
            total += static_cast<std::int64_t>(st.st_size);
    }
    ::closedir(dir);
    return total;
}

std::int64_t pathsize(const std::string& path) {
    switch (pathkind(path)) {
        case PathKind::missing:
            return 0;
        case PathKind::folder:
            return foldersize(path);
        case PathKind::file:
            break;
    }
    return filesize(path);
}

void striptrailingbackslash(std::string& path) {
    if (!path.empty() && path.back() == pathseparator) path.pop_back();
}

}  // namespace pellacot
