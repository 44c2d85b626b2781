#pragma once
// The messages of a folder: a Maildir with its Maildir subfolders, an
// Outlook Express store, a Thunderbird profile, or a folder of message files
// with its subfolders, in the order listmailfolder gives. Each file is read
// as its content says; a file that is no mail file (a note, a picture, a
// Word document) is passed over. A subfolder that cannot be read is reported
// in its place like a file that cannot, and the rest is read. Each message
// comes with the mail folder it lies in.

#include "mail/mailfolder.hpp"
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

private:
    FolderSource(std::vector<FolderEntry> files, const SourceOptions& options);
    void finishfile();
    std::string_view folderof(std::string_view inner);

    std::vector<FolderEntry> files_;
    SourceOptions options_;
    std::size_t nextfile_ = 0;
    std::unique_ptr<MessageSource> current_;
    std::int64_t before_ = 0;  // bytes of the files finished
    std::string filefolder_;   // of the current file's messages
    std::string lastinner_;    // the folder the current file last named itself
    std::string folder_;       // filefolder_ with lastinner_ below it
};

// The folder a file of a folder mailbox stands in, as its mail program names
// it: a Maildir's name for the files in its cur/, new/ or tmp/ (".Sent"), a
// mailbox file's own name for its messages ("Sent.mbox"), else the name of
// the folder that holds the file.
std::string messagefolder(const std::string& path, bool mailboxfile);

}  // namespace pellacot::mail
