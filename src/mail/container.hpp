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
    maildir,        // a folder with cur/ and new/
    emlfolder,      // a folder of message files
    empty,          // an empty file: nothing to read, nothing wrong
    unknown,        // read, but no mail container contacts mode knows
    unreadable,     // could not be read at all (missing, no permission, not a file)
};

// The kind of a file from its first bytes (at least 16 when the file has
// them). Never answers maildir or emlfolder.
ContainerKind detectbytes(std::string_view head);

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

}  // namespace pellacot::mail
