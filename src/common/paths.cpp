/*
 * Splits paths at their last separator, as platform::isseparator decides. Stats paths through the
 * platform layer to tell missing, folder and file apart and to size them. A folder's size is
 * summed by recursing into each subfolder it lists.
 */
#include "common/paths.hpp"

#include "common/strings.hpp"

#include "platform/files.hpp"

#include <filesystem>

namespace pellacot {

bool isseparator(char c) { return platform::isseparator(c); }

// The index just past the last separator, or 0 without one. For a/b.txt it is 2, so filenamepart
// gives b.txt and folderpart gives a/.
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
    // The dot is searched for in the file name only, so a dot in a folder name gives no extension.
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
    // When a >= 2 the first a - 1 characters are kept, a == 1 gives an empty name, and any other
    // value keeps the whole name.
    const std::size_t a = lastpos(".", name);
    if (a >= 2) return name.substr(0, a - 1);
    if (a == 1) return std::string();
    return name;
}

PathKind pathkind(const std::string& path) {
    if (path.empty()) return PathKind::missing;
    const auto st = platform::statpath(path);
    if (!st) return PathKind::missing;
    return st->type == platform::FileType::folder ? PathKind::folder : PathKind::file;
}

bool fileexists(const std::string& path) { return pathkind(path) == PathKind::file; }

std::int64_t filesize(const std::string& path) {
    if (path.empty()) return 0;
    const auto st = platform::statpath(path);
    // A folder has no size of its own here; foldersize sums its contents.
    if (!st || st->type == platform::FileType::folder) return 0;
    return st->size;
}

std::int64_t foldersize(const std::string& path) {
    std::string folder = path;
    striptrailingbackslash(folder);
    std::int64_t total = 0;
    platform::listfolder(folder, [&](const std::string& name, const platform::FileStatus& st) {
        // Each subfolder recurses through joinpath, so the sum covers every level below.
        if (st.type == platform::FileType::folder)
            total += foldersize(joinpath(folder, name));
        else
            total += st.size;
    });
    return total;
}

std::int64_t pathsize(const std::string& path) {
    switch (pathkind(path)) {
        case PathKind::missing:
            return 0;
        case PathKind::folder:
            return foldersize(path);
        case PathKind::file:
            // A file falls out of the switch and is stat'ed a second time by filesize.
            break;
    }
    return filesize(path);
}

void striptrailingbackslash(std::string& path) {
    if (!path.empty() && path.back() == pathseparator) path.pop_back();
}

}  // namespace pellacot
