#include "common/fileidentity.hpp"

#include "common/paths.hpp"

#include "platform/files.hpp"

#include <algorithm>
#include <utility>

namespace pellacot {

std::optional<FileId> fileidof(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const auto st = platform::statpath(path);
    if (!st) return std::nullopt;
    return FileId{st->device, st->inode};
}

std::optional<std::string> followlinks(std::string path) {
    // The kernel gives up after 40 links too.
    for (int hops = 0; hops < 40; ++hops) {
        auto target = platform::linktarget(path);
        if (!target) return path;
        if (target->empty()) return std::nullopt;
        if (!platform::isabsolute(*target)) target->insert(0, folderpart(path));
        path = std::move(*target);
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
    // by cutting off its last part, down to the root.
    const auto real = platform::canonicalpath(folder);
    if (!real) return folders;
    std::string at = *real;
    const std::string root = platform::rootof(at);
    for (;;) {
        if (const auto id = fileidof(at)) folders.push_back(*id);
        if (at.size() <= root.size()) break;
        std::size_t cut = at.size() - 1;
        while (cut > 0 && !isseparator(at[cut])) --cut;
        at.resize(std::max(cut, root.size()));
    }
    return folders;
}

}  // namespace pellacot
