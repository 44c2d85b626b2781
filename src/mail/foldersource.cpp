#include "mail/foldersource.hpp"

#include "common/paths.hpp"
#include "mail/mailfolder.hpp"

namespace pellacot::mail {

namespace {

// The name a file that holds a mail folder of its own gives it: its file
// name, less the extension that only says what kind of file it is.
std::string_view filefoldername(std::string_view name) {
    for (const std::string_view extension : {".mbox", ".mbx", ".dbx"})
        if (name.size() > extension.size() && name.ends_with(extension))
            return name.substr(0, name.size() - extension.size());
    // Apple Mail's export of a mailbox: "Name.mbox/mbox", named by its folder.
    if (name == "mbox") return {};
    return name;
}

}  // namespace

std::unique_ptr<FolderSource> FolderSource::open(const std::string& path, ContainerKind kind,
                                                 const SourceOptions& options, std::string& why) {
    FolderListing listing;
    if (!listmailfolder(path, kind, listing, why)) return nullptr;
    return std::unique_ptr<FolderSource>(new FolderSource(std::move(listing.entries), options));
}

FolderSource::FolderSource(std::vector<FolderEntry> files, const SourceOptions& options)
    : files_(std::move(files)), options_(options) {
    for (const FolderEntry& f : files_) total_ += f.size;
}

void FolderSource::finishfile() {
    damaged_ += current_->damaged();
    unresolved_ += current_->unresolved();
    before_ += files_[nextfile_ - 1].size;
    current_.reset();
    setconsumed(before_);
}

// The folder of a message of the current file: the one the listing named,
// and below it whatever folders the file names itself (an Outlook data file
// its own tree); a file the listing did not name as a folder that turns out
// to hold one (an mbox, a .dbx) adds its name.
std::string_view FolderSource::folderof(std::string_view inner) {
    const FolderEntry& file = files_[nextfile_ - 1];
    if (file.isfolder) return file.folder;
    if (!inner.empty()) {
        if (inner != lastinner_) {
            lastinner_ = inner;
            folder_ = joinfolder(file.folder, inner);
        }
        return folder_;
    }
    return filefolder_;
}

Pulled FolderSource::next() {
    for (;;) {
        if (current_) {
            Pulled p = current_->next();
            if (p.kind == Pulled::Kind::message) {
                setconsumed(before_ + current_->consumed());
                p.folder = folderof(p.folder);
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
        const FolderEntry& file = files_[nextfile_++];
        if (!file.note.empty()) return Pulled::failure(file.note);
        SourceOptions options = options_;
        // Thunderbird quotes only the body lines that start with "From ".
        if (file.mozilla) options.mboxformat = MboxFormat::o;
        OpenedSource opened = opensource(file.path, options);
        if (opened.ok()) {
            current_ = std::move(opened.source);
            lastinner_.clear();
            folder_.clear();
            const bool holdsfolder = opened.kind == ContainerKind::mbox || opened.kind == ContainerKind::dbx;
            filefolder_ =
                holdsfolder ? joinfolder(file.folder, filefoldername(filenamepart(file.path))) : file.folder;
            continue;
        }
        before_ += file.size;
        setconsumed(before_);
        if (opened.notmail || opened.kind == ContainerKind::unknown ||
            opened.kind == ContainerKind::dbxfolderlist || opened.kind == ContainerKind::empty) {
            if (opened.kind != ContainerKind::empty) ++skipped_;
            continue;
        }
        return Pulled::failure(std::move(opened.error));
    }
}

}  // namespace pellacot::mail
