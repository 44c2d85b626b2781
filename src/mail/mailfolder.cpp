#include "mail/mailfolder.hpp"

#include "common/paths.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

namespace pellacot::mail {

namespace {

bool isdirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool hidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

FileId idof(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

class Lister {
public:
    explicit Lister(FolderListing& listing) : listing_(listing) {}

    // The mailbox folder itself, whose contents were read.
    void top(const std::string& path, ContainerKind kind, const FolderContents& contents) {
        if (FileId id; visited_.enter(path, &id)) listing_.folders.push_back(id);
        read(path, kind, contents, 0);
    }

private:
    void read(const std::string& path, ContainerKind kind, const FolderContents& contents, int depth) {
        if (kind == ContainerKind::maildir)
            maildir(path, contents, depth);
        else
            messagefiles(path, contents, depth);
    }

    // cur/ and new/ together in name order, which is the order of delivery;
    // tmp/ holds messages still being written. Then the subfolders that are
    // Maildirs themselves; other folders there belong to the mail program.
    void maildir(const std::string& path, const FolderContents& contents, int depth) {
        std::vector<std::pair<std::string, FolderEntry>> files;
        for (const char* sub : {"cur", "new"}) {
            const std::string folder = joinpath(path, sub);
            struct stat st {};
            if (::lstat(folder.c_str(), &st) != 0) continue;  // a Maildir may lack one of them
            if (::stat(folder.c_str(), &st) != 0) {
                note(folder, "cannot open " + folder + ": " + std::strerror(errno));
                continue;
            }
            if (!S_ISDIR(st.st_mode)) {
                note(folder, "cannot open " + folder + ": it is no folder");
                continue;
            }
            FileId id;
            if (!visited_.enter(folder, &id)) continue;
            FolderContents inner;
            std::string why;
            if (!readfolder(folder, inner, why)) {
                note(folder, "cannot open " + folder + ": " + why);
                continue;
            }
            listing_.folders.push_back(id);
            for (const FolderContents::File& f : inner.files)
                if (!hidden(f.name)) files.push_back({f.name, {joinpath(folder, f.name), f.size, f.id, {}}});
        }
        std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
            return std::tie(a.first, a.second.path) < std::tie(b.first, b.second.path);
        });
        for (auto& [name, entry] : files) listing_.entries.push_back(std::move(entry));

        for (const FolderContents::Folder& sub : contents.folders) {
            if (sub.name == "cur" || sub.name == "new" || sub.name == "tmp") continue;
            const std::string folder = joinpath(path, sub.name);
            struct stat st {};
            if (ismaildir(folder))
                enter(folder, ContainerKind::maildir, sub.link, depth + 1);
            else if (!sub.link && ::stat(joinpath(folder, "cur").c_str(), &st) != 0 && errno == EACCES)
                // Maybe one of the user's folders: whether it is cannot be seen.
                note(folder, "cannot open " + folder + ": " + std::strerror(EACCES));
        }
    }

    // The files, then the subfolders (each a Maildir or a folder of message
    // files in turn); hidden ones are not the user's mail.
    void messagefiles(const std::string& path, const FolderContents& contents, int depth) {
        for (const FolderContents::File& f : contents.files)
            if (!hidden(f.name)) listing_.entries.push_back({joinpath(path, f.name), f.size, f.id, {}});
        for (const FolderContents::Folder& sub : contents.folders) {
            if (hidden(sub.name)) continue;
            const std::string folder = joinpath(path, sub.name);
            enter(folder, ismaildir(folder) ? ContainerKind::maildir : ContainerKind::emlfolder, sub.link,
                  depth + 1);
        }
    }

    void enter(const std::string& path, ContainerKind kind, bool link, int depth) {
        if (link) {
            note(path,
                 path + " is not read: it is a link to a folder, and links to folders are not followed.");
            return;
        }
        if (depth > maxfolderdepth) {
            note(path, path + " is not read: it lies more than " + std::to_string(maxfolderdepth) +
                           " folders deep.");
            return;
        }
        FileId id;
        if (!visited_.enter(path, &id)) return;  // read once already
        FolderContents contents;
        std::string why;
        if (!readfolder(path, contents, why)) {
            note(path, "cannot open " + path + ": " + why);
            return;
        }
        listing_.folders.push_back(id);
        read(path, kind, contents, depth);
    }

    void note(const std::string& path, std::string text) {
        listing_.entries.push_back({path, 0, {}, std::move(text)});
    }

    FolderListing& listing_;
    VisitedFolders visited_;
};

}  // namespace

bool readfolder(const std::string& path, FolderContents& contents, std::string& why) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        why = std::strerror(errno);
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string child = joinpath(path, name);
        struct stat st {};
        if (::lstat(child.c_str(), &st) != 0) continue;  // gone since the folder was read
        const bool link = S_ISLNK(st.st_mode);
        if (link && ::stat(child.c_str(), &st) != 0) continue;  // a link to nothing
        if (S_ISDIR(st.st_mode))
            contents.folders.push_back({name, link});
        else if (S_ISREG(st.st_mode))
            contents.files.push_back({name, static_cast<std::int64_t>(st.st_size), idof(st)});
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        why = std::strerror(error);
        return false;
    }
    std::sort(contents.files.begin(), contents.files.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    std::sort(contents.folders.begin(), contents.folders.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return true;
}

bool ismaildir(const std::string& path) {
    return isdirectory(joinpath(path, "cur")) || isdirectory(joinpath(path, "new"));
}

bool VisitedFolders::enter(const std::string& path, FileId* id) {
    const auto found = fileidof(path);
    if (!found) return false;
    if (id != nullptr) *id = *found;
    return seen_.insert(*found).second;
}

bool listmailfolder(const std::string& path, ContainerKind kind, FolderListing& listing, std::string& why) {
    if (kind == ContainerKind::maildir && !ismaildir(path)) {
        why = path + " is not a Maildir folder: it has neither cur/ nor new/.";
        return false;
    }
    FolderContents contents;
    std::string reason;
    if (!readfolder(path, contents, reason)) {
        why = "cannot open " + path + ": " + reason;
        return false;
    }
    Lister(listing).top(path, kind, contents);
    return true;
}

}  // namespace pellacot::mail
