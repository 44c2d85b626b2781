/*
 * Classifies a path as a mail container by what it holds. For a file, readhead takes its first
 * bytes and detectbytes tests them in a fixed order. For a folder, detectcontainer tries these in
 * turn: a Maildir, the Outlook Express folder list, Thunderbird index pairs or .sbd folders, then
 * any message file found by walking down. Each walk stops at maxfolderdepth and uses a
 * VisitedFolders set so that no folder is entered twice. kindname and unreadablekindtext supply
 * the wording, and detectcontainer fills Detection's error only for what contacts mode cannot
 * read.
 */
#include "mail/container.hpp"

#include "common/paths.hpp"
#include "common/readfile.hpp"
#include "mail/mailfolder.hpp"
#include "mail/msgsource.hpp"

#include "platform/files.hpp"

#include <cerrno>
#include <cstring>

namespace pellacot::mail {

namespace {

constexpr unsigned char dbxmagic[4] = {0xcf, 0xad, 0x12, 0xfe};
constexpr unsigned char dbxmessages[4] = {0xc5, 0xfd, 0x74, 0x6f};
constexpr unsigned char dbxfolders[4] = {0xc6, 0xfd, 0x74, 0x6f};

// The size test comes before memcmp, so a head too short to hold four bytes at `at` never matches
// instead of being read past its end.
bool startswith(std::string_view text, const unsigned char (&bytes)[4], std::size_t at) {
    return text.size() >= at + 4 && std::memcmp(text.data() + at, bytes, 4) == 0;
}

// A header field opens the text: a name of printable characters other than
// the colon, then the colon (obsolete syntax allows blanks before it).
bool startswithfield(std::string_view text) {
    // Examples: "From: a" stops the name at i=4 on the colon; "Subject :" skips the blank first; a
    // text that opens with ':' or a blank leaves i at 0 and fails.
    std::size_t i = 0;
    while (i < text.size() && text[i] > ' ' && text[i] < 127 && text[i] != ':') ++i;
    if (i == 0) return false;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return i < text.size() && text[i] == ':';
}

// Apple Mail's .emlx: the length of the message in decimal, blanks, the line
// end, then the message (which opens with a header field).
bool startswithlength(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && i < 12 && text[i] >= '0' && text[i] <= '9') ++i;
    // The length must be 1 to 11 digits: i reaching 12 means a twelfth digit was met, which is
    // rejected.
    if (i == 0 || i == 12) return false;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // The carriage return is optional and only the line feed is required; "1234\r\nFrom: a" passes
    // on to the field test with "From: a".
    if (i < text.size() && text[i] == '\r') ++i;
    if (i >= text.size() || text[i] != '\n') return false;
    return startswithfield(text.substr(i + 1));
}

constexpr std::string_view pstmagic = "!BDN";
constexpr std::string_view compoundmagic{"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8};

// The first bytes of a regular file, or nothing when it cannot be read.
bool readhead(const std::string& path, std::string& head, std::string& why) {
    ReadFile file(path);
    // The buffer is sized before reading and cut to the bytes got, so an empty file yields an
    // empty head, which detectbytes answers as empty.
    head.resize(256);
    // A file that cannot be opened takes the same path as a failed read, with the reason from
    // file.error().
    const long got = file.isopen() ? file.read(head.data(), head.size()) : -1;
    if (got < 0) {
        why = file.error();
        return false;
    }
    head.resize(static_cast<std::size_t>(got));
    return true;
}

// Any one message file or Maildir makes a folder of message files, as deep
// as the reader goes; the reader skips the other files.
bool holdsmail(const std::string& path, const FolderContents& contents, VisitedFolders& visited, int depth) {
    for (const FolderContents::File& f : contents.files) {
        // Names starting with a dot are passed over.
        if (f.name.front() == '.') continue;
        std::string head, why;
        // A file that cannot be read is skipped rather than ending the search.
        if (!readhead(joinpath(path, f.name), head, why)) continue;
        // The first file of a message kind settles the answer; empty, unknown and folder-list
        // files do not count.
        switch (detectbytes(head)) {
            case ContainerKind::eml:
            case ContainerKind::emlx:
            case ContainerKind::mbox:
            case ContainerKind::dbx:
            case ContainerKind::pst:
                return true;
            case ContainerKind::msg:
                // Word, Excel and other Office files share the .msg file's
                // compound format: only one that holds message properties
                // (or is too damaged to tell) makes this a folder of mail.
                if (const auto message = MsgSource::open(joinpath(path, f.name), why);
                    message != nullptr || !isnomessage(why))
                    return true;
                break;
            default:
                break;
        }
    }
    // Depth is checked only after this folder's files, so files at the deepest level are still
    // examined but no folder below them is.
    if (depth >= maxfolderdepth) return false;
    for (const FolderContents::Folder& sub : contents.folders) {
        // Links are never followed, and visited.enter stops a folder reached by a second route
        // from being walked again.
        if (sub.link || sub.name.front() == '.') continue;
        const std::string folder = joinpath(path, sub.name);
        if (!visited.enter(folder)) continue;
        // A Maildir anywhere below counts at once, without reading its files.
        if (ismaildir(folder)) return true;
        FolderContents inner;
        std::string why;
        if (readfolder(folder, inner, why) && holdsmail(folder, inner, visited, depth + 1)) return true;
    }
    return false;
}

// A Thunderbird mail folder anywhere the reader goes: an mbox file with its
// .msf index beside it, or the .sbd folder that holds a folder's subfolders.
bool holdsmozillafolders(const std::string& path, const FolderContents& contents, VisitedFolders& visited,
                         int depth) {
    // An index counts only beside the file it names, as "Inbox.msf" next to "Inbox"; the length
    // test leaves out a name that is just ".msf".
    for (const FolderContents::File& f : contents.files)
        if (f.name.front() != '.' && f.name.size() > 4 && f.name.ends_with(".msf") &&
            findfile(contents, std::string_view(f.name).substr(0, f.name.size() - 4)))
            return true;
    // Unlike the file test, a dot name is not excluded here: any non-link .sbd folder counts.
    for (const FolderContents::Folder& sub : contents.folders)
        if (!sub.link && sub.name.size() > 4 && sub.name.ends_with(".sbd")) return true;
    if (depth >= maxfolderdepth) return false;
    for (const FolderContents::Folder& sub : contents.folders) {
        if (sub.link || sub.name.front() == '.') continue;
        const std::string folder = joinpath(path, sub.name);
        if (!visited.enter(folder)) continue;
        FolderContents inner;
        std::string why;
        if (readfolder(folder, inner, why) && holdsmozillafolders(folder, inner, visited, depth + 1))
            return true;
    }
    return false;
}

}  // namespace

ContainerKind detectbytes(std::string_view head) {
    if (head.empty()) return ContainerKind::empty;
    // With the first signature present, the next four bytes alone decide the kind, and such a head
    // never reaches the text tests.
    if (startswith(head, dbxmagic, 0)) {
        if (startswith(head, dbxmessages, 4)) return ContainerKind::dbx;
        if (startswith(head, dbxfolders, 4)) return ContainerKind::dbxfolderlist;
        return ContainerKind::unknown;
    }
    // "From " with a blank is an mbox separator; a header field needs its colon, so this test and
    // the field test do not overlap.
    if (head.substr(0, 5) == "From ") return ContainerKind::mbox;
    if (head.substr(0, pstmagic.size()) == pstmagic) return ContainerKind::pst;
    if (head.substr(0, compoundmagic.size()) == compoundmagic) return ContainerKind::msg;
    // The text tests see at most 1000 bytes; heads from readhead are shorter, so they see the
    // whole head.
    if (startswithfield(head.substr(0, 1000))) return ContainerKind::eml;
    if (startswithlength(head.substr(0, 1000))) return ContainerKind::emlx;
    return ContainerKind::unknown;
}

std::string_view kindname(ContainerKind kind) {
    switch (kind) {
        case ContainerKind::dbx:
            return ".dbx mail folder";
        case ContainerKind::dbxfolderlist:
            return ".dbx folder list";
        case ContainerKind::mbox:
            return "mbox file";
        case ContainerKind::eml:
            return "message file";
        case ContainerKind::emlx:
            return "Apple Mail message";
        case ContainerKind::pst:
            return "Outlook data file";
        case ContainerKind::msg:
            return "Outlook message";
        case ContainerKind::maildir:
            return "Maildir folder";
        case ContainerKind::oestore:
            return "Outlook Express store";
        case ContainerKind::profile:
            return "Thunderbird mail folder";
        case ContainerKind::emlfolder:
            return "folder of message files";
        case ContainerKind::empty:
            return "empty file";
        case ContainerKind::unreadable:
            return "unreadable file";
        case ContainerKind::unknown:
            break;
    }
    // Unknown, and any value the switch does not name, ends here.
    return "unknown file";
}

std::string unreadablekindtext(ContainerKind kind, const std::string& path) {
    // Only the folder list gets its own advice; every other kind gets the list of what contacts
    // mode reads.
    if (kind == ContainerKind::dbxfolderlist)
        return path +
               " is a .dbx folder list: it names the mail folders but holds no messages. "
               "Choose the .dbx file of a mail folder instead.";
    return path +
           " is not a mailbox that contacts mode reads. It reads .dbx mail folders and whole Outlook "
           "Express stores, Outlook data files (.pst, .ost) and messages (.msg), mbox files and "
           "Thunderbird profiles, single messages (.eml, Apple Mail's .emlx), Maildir folders and "
           "folders of message files.";
}

Detection detectcontainer(const std::string& path) {
    Detection d;
    const auto st = platform::statpath(path);
    if (!st) {
        d.kind = ContainerKind::unreadable;
        d.error = "cannot open " + path + ": " + std::strerror(errno);
        return d;
    }
    if (st->type == platform::FileType::folder) {
        // Maildir is tested first, so a Maildir is never reported as a folder of message files.
        if (ismaildir(path)) {
            d.kind = ContainerKind::maildir;
            return d;
        }
        FolderContents contents;
        std::string why;
        if (!readfolder(path, contents, why)) {
            d.kind = ContainerKind::unreadable;
            d.error = "cannot open " + path + ": " + why;
            return d;
        }
        // The presence of Folders.dbx makes the folder a store before any walk is made.
        if (findfile(contents, oefolderlist)) {
            d.kind = ContainerKind::oestore;
            return d;
        }
        VisitedFolders visited;
        visited.enter(path);
        if (holdsmozillafolders(path, contents, visited, 0)) {
            d.kind = ContainerKind::profile;
            return d;
        }
        // The second walk needs its own set: the first walk's marks would make it skip every
        // folder the first had entered.
        VisitedFolders again;
        again.enter(path);
        // A folder holding no mail keeps the default kind, unknown, and gets the error text, so
        // ok() is false.
        if (holdsmail(path, contents, again, 0)) d.kind = ContainerKind::emlfolder;
        if (d.kind != ContainerKind::emlfolder)
            d.error = path +
                      " holds no messages that contacts mode reads: it is neither a Maildir folder (with "
                      "cur/ and new/), an Outlook Express store, a Thunderbird profile nor a folder of "
                      "message files.";
        return d;
    }
    std::string head, why;
    if (!readhead(path, head, why)) {
        d.kind = ContainerKind::unreadable;
        d.error = "cannot read " + path + ": " + why;
        return d;
    }
    // An empty file gets no error and counts as ok; only unknown content and a folder list get
    // error text here.
    d.kind = detectbytes(head);
    if (d.kind == ContainerKind::unknown || d.kind == ContainerKind::dbxfolderlist)
        d.error = unreadablekindtext(d.kind, path);
    return d;
}

}  // namespace pellacot::mail
