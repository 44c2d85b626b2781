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
#include <string_view>
#include <vector>

namespace pellacot::mail {

// Mail programs nest folders a few levels deep; a tree deeper than this is no
// mail store.
inline constexpr int maxfolderdepth = 32;

// A folder's path in a store: its parents' names and its own, '/' between
// them ("Inbox/Lists/Debian"); the name alone under no folder.
std::string joinfolder(const std::string& folder, std::string_view name);
// A folder's own name as one step of such a path: a '/' in it shows as the
// division slash, which looks the same, so that it reads as no step.
std::string folderstep(std::string_view name);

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

// The file of that name, without regard to letter case (as Windows, whose
// mail programs wrote the stores, finds its files); nullptr when none.
const FolderContents::File* findfile(const FolderContents& contents, std::string_view name);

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
    // The mail folder the file lies in, named as the mail program shows it:
    // the folders below the mailbox folder that stand for mail folders
    // (Maildir++ ".Sent" as "Sent", Apple Mail's "Sent.mbox" as "Sent", a
    // plain subfolder by its name), joined by '/'.
    std::string folder;
    // The listing knows the file to be a mail folder and has named it in
    // `folder` itself (an Outlook Express .dbx file by the name its store
    // gives it). Else a file that turns out to hold a
    // folder of its own (an mbox, a .dbx) lies in `folder` and adds its name.
    bool isfolder = false;
    // A file of a Thunderbird profile: an mbox there quotes the "From "
    // lines of its bodies as Thunderbird does (mboxo).
    bool mozilla = false;
};

struct FolderListing {
    // The files to read and the folders passed over, in reading order:
    // within a folder its files by name, then its subfolders by name.
    std::vector<FolderEntry> entries;
    // Every folder whose files are read, the mailbox folder first.
    std::vector<FileId> folders;
};

// Lists a folder mailbox of kind maildir, oestore, profile or emlfolder.
// False, with the reason in why, only when the mailbox folder itself cannot
// be read; a subfolder that cannot is a note in the listing.
//
// An Outlook Express store lists its mail folder files (every .dbx file but
// the folder list, the offline actions and the POP3 list), each named as the
// folder list names it; a folder list that cannot be read is a note, and the
// files are then named by their file names. A Thunderbird profile lists
// every file that may be an mbox (not the .msf indexes, .dat, .json and
// other files of the program), named by the chain of .sbd folders above it
// and its own name; other folders of the profile (Mail, the accounts) name
// no mail folder.
bool listmailfolder(const std::string& path, ContainerKind kind, FolderListing& listing, std::string& why);

}  // namespace pellacot::mail
