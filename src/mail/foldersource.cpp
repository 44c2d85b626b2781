#include "mail/foldersource.hpp"

namespace pellacot::mail {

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
        const FolderEntry& file = files_[nextfile_++];
        if (!file.note.empty()) return Pulled::failure(file.note);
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
        return Pulled::failure(std::move(opened.error));
    }
}

}  // namespace pellacot::mail
