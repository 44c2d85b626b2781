#include "mail/container.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

bool isdirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The first bytes of a regular file, or nothing when it cannot be read.
bool readhead(const std::string& path, std::string& head, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return false;
    }
    head.resize(256);
    ssize_t got;
    do {
        got = ::read(fd, head.data(), head.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) why = std::strerror(errno);
    ::close(fd);
    if (got < 0) return false;
    head.resize(static_cast<std::size_t>(got));
    return true;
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
        case ContainerKind::maildir:
            return "Maildir folder";
        case ContainerKind::emlfolder:
            return "folder of message files";
        case ContainerKind::empty:
            return "empty file";
        case ContainerKind::unreadable:
            return "unreadable file";
        case ContainerKind::unknown:
            break;
    }
    return "unknown file";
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
        if (isdirectory(path + "/cur") || isdirectory(path + "/new")) {
            d.kind = ContainerKind::maildir;
            return d;
        }
        // Any one message file makes a folder of them; the reader skips the
        // other files.
        if (DIR* dir = ::opendir(path.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                if (entry->d_name[0] == '.') continue;
                std::string head, why;
                if (!readhead(path + "/" + entry->d_name, head, why)) continue;
                const ContainerKind k = detectbytes(head);
                if (k == ContainerKind::eml || k == ContainerKind::mbox || k == ContainerKind::dbx) {
                    d.kind = ContainerKind::emlfolder;
                    break;
                }
            }
            ::closedir(dir);
        } else {
            d.kind = ContainerKind::unreadable;
            d.error = "cannot open " + path + ": " + std::strerror(errno);
            return d;
        }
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
