#include "mail/container.hpp"

#include "common/paths.hpp"
#include "common/readfile.hpp"
#include "mail/mailfolder.hpp"

#include <sys/stat.h>
#include <cerrno>
#include <cstring>

namespace pellacot::mail {

namespace {

constexpr unsigned char dbxmagic[4] = {0xcf, 0xad, 0x12, 0xfe};
constexpr unsigned char dbxmessages[4] = {0xc5, 0xfd, 0x74, 0x6f};
constexpr unsigned char dbxfolders[4] = {0xc6, 0xfd, 0x74, 0x6f};

bool startswith(std::string_view text, const unsigned char (&bytes)[4], std::size_t at) {
    return text.size() >= at + 4 && std::memcmp(text.data() + at, bytes, 4) == 0;
}

// A header field opens the text: a name of printable characters other than
// the colon, then the colon (obsolete syntax allows blanks before it).
bool startswithfield(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] > ' ' && text[i] < 127 && text[i] != ':') ++i;
    if (i == 0) return false;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return i < text.size() && text[i] == ':';
}

// The first bytes of a regular file, or nothing when it cannot be read.
bool readhead(const std::string& path, std::string& head, std::string& why) {
    ReadFile file(path);
    head.resize(256);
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
        if (f.name.front() == '.') continue;
        std::string head, why;
        if (!readhead(joinpath(path, f.name), head, why)) continue;
        const ContainerKind k = detectbytes(head);
        if (k == ContainerKind::eml || k == ContainerKind::mbox || k == ContainerKind::dbx) return true;
    }
    if (depth >= maxfolderdepth) return false;
    for (const FolderContents::Folder& sub : contents.folders) {
        if (sub.link || sub.name.front() == '.') continue;
        const std::string folder = joinpath(path, sub.name);
        if (!visited.enter(folder)) continue;
        if (ismaildir(folder)) return true;
        FolderContents inner;
        std::string why;
        if (readfolder(folder, inner, why) && holdsmail(folder, inner, visited, depth + 1)) return true;
    }
    return false;
}

}  // namespace

ContainerKind detectbytes(std::string_view head) {
    if (head.empty()) return ContainerKind::empty;
    if (startswith(head, dbxmagic, 0)) {
        if (startswith(head, dbxmessages, 4)) return ContainerKind::dbx;
        if (startswith(head, dbxfolders, 4)) return ContainerKind::dbxfolderlist;
        return ContainerKind::unknown;
    }
    if (head.substr(0, 5) == "From ") return ContainerKind::mbox;
    if (startswithfield(head.substr(0, 1000))) return ContainerKind::eml;
    return ContainerKind::unknown;
}

std::string unreadablekindtext(ContainerKind kind, const std::string& path) {
    if (kind == ContainerKind::dbxfolderlist)
        return path +
               " is a .dbx folder list: it names the mail folders but holds no messages. "
               "Choose the .dbx file of a mail folder instead.";
    return path +
           " is not a mailbox that contacts mode reads. It reads .dbx mail folders, mbox files, "
           "single messages (.eml), Maildir folders and folders of .eml files.";
}

Detection detectcontainer(const std::string& path) {
    Detection d;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        d.kind = ContainerKind::unreadable;
        d.error = "cannot open " + path + ": " + std::strerror(errno);
        return d;
    }
    if (S_ISDIR(st.st_mode)) {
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
        VisitedFolders visited;
        visited.enter(path);
        if (holdsmail(path, contents, visited, 0)) d.kind = ContainerKind::emlfolder;
        if (d.kind != ContainerKind::emlfolder)
            d.error = path +
                      " holds no messages that contacts mode reads: it is neither a Maildir folder (with "
                      "cur/ and new/) nor a folder of .eml files.";
        return d;
    }
    std::string head, why;
    if (!readhead(path, head, why)) {
        d.kind = ContainerKind::unreadable;
        d.error = "cannot read " + path + ": " + why;
        return d;
    }
    d.kind = detectbytes(head);
    if (d.kind == ContainerKind::unknown || d.kind == ContainerKind::dbxfolderlist)
        d.error = unreadablekindtext(d.kind, path);
    return d;
}

}  // namespace pellacot::mail
