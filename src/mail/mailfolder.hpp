#pragma once
// What a folder mailbox stands for: the message files of a Maildir (cur/ and
// new/, then its subfolders that are Maildirs themselves, as Maildir++ keeps
// .Sent, .Archive.2019, ...) or of a folder of message files (its files,
// then its subfolders), in a fixed order.
//
// A walk never follows a link to a folder (a link back up would make it go
// round for ever), never enters a folder twice (bind mounts can make loops
// without links) and stops at maxfolderdepth, so any tree ends.

#include "common/fileidentity.hpp"
#include "mail/container.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace pellacot::mail {

// Mail programs nest folders a few levels deep; a tree deeper than this is no
// mail store.
inline constexpr int maxfolderdepth = 32;

// What one folder holds, each part in name order. Hidden names are kept: the
// caller knows which of them count.
struct FolderContents {
    struct File {
        std::string name;
        std::int64_t size = 0;
        FileId id;
    };
    struct Folder {
        std::string name;
        bool link = false;  // a symbolic link that leads to a folder
    };
    std::vector<File> files;  // regular files, also through a link
    std::vector<Folder> folders;
};

// The folder's entries, or false with the reason in why when it cannot be read.
bool readfolder(const std::string& path, FolderContents& contents, std::string& why);

// Whether path has a cur/ or new/ folder.
bool ismaildir(const std::string& path);

// The folders a walk has entered, so that none is entered twice.
class VisitedFolders {
public:
    // False when the folder was entered before (or cannot be looked at).
    bool enter(const std::string& path, FileId* id = nullptr);

private:
    std::set<FileId> seen_;
};

struct FolderEntry {
    std::string path;
    std::int64_t size = 0;
    FileId id;
    // Set for a folder that is passed over (it cannot be read, it is a link,
    // it lies too deep): why, naming the folder. Such an entry has no size.
    std::string note;
};

struct FolderListing {
    // The files to read and the folders passed over, in reading order:
    // within a folder its files by name, then its subfolders by name.
    std::vector<FolderEntry> entries;
    // Every folder whose files are read, the mailbox folder first.
    std::vector<FileId> folders;
};

// Lists a folder mailbox of kind maildir or emlfolder. False, with the reason
// in why, only when the mailbox folder itself cannot be read; a subfolder that
// cannot is a note in the listing.
bool listmailfolder(const std::string& path, ContainerKind kind, FolderListing& listing, std::string& why);

}  // namespace pellacot::mail
