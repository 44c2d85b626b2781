#pragma once
// What a path names on disk, whatever its spelling: a file's or folder's
// device and inode, so links, "..", hard links and bind mounts all compare
// equal to the thing itself.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellacot {

struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    auto operator<=>(const FileId&) const = default;
};

// The file or folder at path, links followed; nothing when it does not exist.
std::optional<FileId> fileidof(const std::string& path);

// The path a chain of symbolic links at path leads to: path itself when it
// is no link, also when the chain ends at a name that does not exist (where
// a write would create the file). Nothing for a loop of links.
std::optional<std::string> followlinks(std::string path);

// The folders a file written at path would land in: the folder holding it
// (after the links at the path are followed, as a write follows them) and
// every folder above that one, up to the root. Empty when that folder does
// not exist, since nothing can be written there then.
std::vector<FileId> foldersholding(const std::string& path);

}  // namespace pellacot
