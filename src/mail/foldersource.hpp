#pragma once
// The messages of a folder: a Maildir (the files of cur/ and new/ together,
// in name order, which is the order of delivery) or a folder of message
// files (its files in name order). Each file is read as its content says; a
// file that is no mail file (a note, a picture) is passed over.

#include "mail/source.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pellacot::mail {

class FolderSource : public MessageSource {
public:
    // The folder's files, or nothing with the reason in why.
    static std::unique_ptr<FolderSource> open(const std::string& path, ContainerKind kind,
                                              const SourceOptions& options, std::string& why);
    Pulled next() override;
    // Files that were no mail file and so passed over.
    std::int64_t skippedfiles() const { return skipped_; }

private:
    struct File {
        std::string path;
        std::int64_t size;
    };
    FolderSource(std::vector<File> files, const SourceOptions& options);
    void finishfile();

    std::vector<File> files_;
    SourceOptions options_;
    std::size_t nextfile_ = 0;
    std::unique_ptr<MessageSource> current_;
    std::int64_t before_ = 0;  // bytes of the files finished
    std::int64_t skipped_ = 0;
};

}  // namespace pellacot::mail
