#pragma once
// Which kind of mail container a path holds, judged by its content and never
// by its name: a file's first bytes, a folder's subfolders and files.

#include <string>
#include <string_view>

namespace pellacot::mail {

enum class ContainerKind {
    dbx,            // .dbx mail folder (a message store)
    dbxfolderlist,  // .dbx folder list: names the folders, holds no messages
    mbox,           // messages after "From " lines
    eml,            // one message (RFC 822 header first)
    emlx,           // one Apple Mail message: its length on a line, the message, a property list
    pst,            // an Outlook data file (.pst, .ost)
    msg,            // a compound file, as Outlook saves one message (.msg)
    maildir,        // a folder with cur/ and new/
    oestore,        // an Outlook Express store: the folder of Folders.dbx and its mail folders
    profile,        // a Thunderbird (SeaMonkey, Netscape) profile or mail folder: mbox files with
                    // .msf indexes beside them, subfolders in .sbd folders
    emlfolder,      // a folder of message files (Apple Mail's .mbox folders among them)
    empty,          // an empty file: nothing to read, nothing wrong
    unknown,        // read, but no mail container contacts mode knows
    unreadable,     // could not be read at all (missing, no permission, not a file)
};

// The kind of a file from its first bytes (at least 16 when the file has
// them). Never answers one of the folder kinds.
ContainerKind detectbytes(std::string_view head);

// The name Outlook Express gives the folder list of its store; it is looked
// for without regard to letter case, as Windows finds it.
inline constexpr std::string_view oefolderlist = "Folders.dbx";

struct Detection {
    ContainerKind kind = ContainerKind::unknown;
    // Why contacts mode cannot read the path; empty when it can.
    std::string error;
    bool ok() const { return error.empty(); }
};

Detection detectcontainer(const std::string& path);

// The error text for a container kind contacts mode does not read, naming
// the path as given.
std::string unreadablekindtext(ContainerKind kind, const std::string& path);

// A short name of the kind for messages ("mbox file", ".dbx mail folder", ...).
std::string_view kindname(ContainerKind kind);

}  // namespace pellacot::mail
