#include "common/fileidentity.hpp"

#include "common/paths.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

namespace pellacot {

std::optional<FileId> fileidof(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<std::string> followlinks(std::string path) {
    // The kernel gives up after 40 links too.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
        target.resize(static_cast<std::size_t>(n));
        if (target.front() != '/') target.insert(0, folderpart(path));
        path = std::move(target);
    }
    return std::nullopt;
}

std::vector<FileId> foldersholding(const std::string& path) {
    std::vector<FileId> folders;
    const auto target = followlinks(path);
    if (!target) return folders;
    std::string folder = folderpart(*target);
    if (folder.empty()) folder = ".";
    // Without links or "..", the folder's path names each folder above it
    // by cutting off its last part.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    if (!real) return folders;
    std::string at = real.get();
    for (;;) {
        if (const auto id = fileidof(at.empty() ? "/" : at)) folders.push_back(*id);
        if (at.empty() || at == "/") break;
        at.resize(at.rfind('/'));
    }
    return folders;
}

}  // namespace pellacot
