#include "mail/foldersource.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pellacot::mail {

namespace {

// The regular files of one folder (not those whose name starts with a dot),
// appended to files with their names for sorting.
bool listfiles(const std::string& folder, std::vector<std::pair<std::string, std::string>>& files,
               std::string& why) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        why = "cannot open " + folder + ": " + std::strerror(errno);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        files.emplace_back(entry->d_name, path);
    }
    ::closedir(dir);
    return true;
}

}  // namespace

std::unique_ptr<FolderSource> FolderSource::open(const std::string& path, ContainerKind kind,
                                                 const SourceOptions& options, std::string& why) {
    std::vector<std::pair<std::string, std::string>> names;
    if (kind == ContainerKind::maildir) {
        bool any = false;
        for (const char* sub : {"/cur", "/new"}) {
            struct stat st {};
            const std::string folder = path + sub;
            if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
            if (!listfiles(folder, names, why)) return nullptr;
            any = true;
        }
        if (!any) {
            why = path + " is not a Maildir folder: it has neither cur/ nor new/.";
            return nullptr;
        }
    } else if (!listfiles(path, names, why)) {
        return nullptr;
    }
    std::sort(names.begin(), names.end());
    std::vector<File> files;
    files.reserve(names.size());
    for (auto& [name, file] : names) {
        struct stat st {};
        const std::int64_t size = ::stat(file.c_str(), &st) == 0 ? std::int64_t(st.st_size) : 0;
        files.push_back({std::move(file), size});
    }
    return std::unique_ptr<FolderSource>(new FolderSource(std::move(files), options));
}

FolderSource::FolderSource(std::vector<File> files, const SourceOptions& options)
    : files_(std::move(files)), options_(options) {
    for (const File& f : files_) total_ += f.size;
}

void FolderSource::finishfile() {
    damaged_ += current_->damaged();
    before_ += files_[nextfile_ - 1].size;
    current_.reset();
    setconsumed(before_);
}

Pulled FolderSource::next() {
    for (;;) {
        if (current_) {
            Pulled p = current_->next();
            if (p.kind == Pulled::Kind::message) {
                setconsumed(before_ + current_->consumed());
                return p;
            }
            finishfile();
            if (p.kind == Pulled::Kind::failure) return p;
            continue;
        }
        if (nextfile_ >= files_.size()) {
            setconsumed(total_);
            return {};
        }
        const File& file = files_[nextfile_++];
        OpenedSource opened = opensource(file.path, options_);
        if (opened.ok()) {
            current_ = std::move(opened.source);
            continue;
        }
        before_ += file.size;
        setconsumed(before_);
        if (opened.kind == ContainerKind::unknown || opened.kind == ContainerKind::dbxfolderlist ||
            opened.kind == ContainerKind::empty) {
            if (opened.kind != ContainerKind::empty) ++skipped_;
            continue;
        }
        Pulled p;
        p.kind = Pulled::Kind::failure;
        p.error = opened.error;
        return p;
    }
}

}  // namespace pellacot::mail
