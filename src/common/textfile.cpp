#include "common/textfile.hpp"

#include "common/fileidentity.hpp"
#include "common/paths.hpp"
#include "common/readfile.hpp"

#include "platform/files.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace pellacot {

namespace {

using platform::FileStatus;
using platform::FileType;

bool writeall(int fd, std::string_view bytes) { return platform::writesome(fd, bytes) == bytes.size(); }

platform::Follow followof(Links links) {
    return links == Links::follow ? platform::Follow::links : platform::Follow::none;
}

bool isregular(const std::optional<FileStatus>& st) { return st && st->type == FileType::regular; }

// Opens path for writing, refusing anything but a regular file without ever
// waiting: what sits at the path is looked at first (a device is not even
// opened), and the open cannot block on a FIFO put there meanwhile.
int openregular(const std::string& path, unsigned flags, Links links, FileStatus& st) {
    if (const auto before = platform::statpath(path, followof(links));
        before && before->type != FileType::regular)
        return -1;
    const unsigned nofollow = links == Links::refuse ? platform::opennofollow : 0u;
    const int fd = platform::openfile(path, flags | nofollow | platform::opennonblock);
    if (fd < 0) return -1;
    const auto now = platform::statdescriptor(fd);
    if (!isregular(now)) {
        platform::closefile(fd);
        return -1;
    }
    st = *now;
    return fd;
}

// Eight letters or digits that no other writer is likely to pick at the same
// moment; O_EXCL settles any clash.
std::string randomsuffix() {
    static constexpr std::string_view alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char noise[8] = {};
    if (!platform::randombytes(noise, sizeof noise)) {
        static std::atomic<std::uint64_t> counter{0};
        std::uint64_t mix =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (platform::processid() << 32) ^ (counter++ * 0x9e3779b97f4a7c15ULL);
        for (unsigned char& c : noise) {
            c = static_cast<unsigned char>(mix);
            mix = (mix >> 8) | (mix << 56);
        }
    }
    std::string suffix;
    for (const unsigned char c : noise) suffix += alphabet[c % alphabet.size()];
    return suffix;
}

// For a folder that takes no new names: the file is rewritten where it is,
// but only once the disk has given room for every byte, so running out of
// space leaves the old bytes as they were.
bool rewriteinplace(const std::string& path, std::string_view bytes) {
    FileStatus st;
    const int fd = openregular(path, platform::openwrite, Links::follow, st);
    if (fd < 0) return false;
    if (!bytes.empty() && !platform::reservespace(fd, static_cast<std::int64_t>(bytes.size()))) {
        // A failed reservation may have grown the file; nothing more can be done if this fails too.
        if (!platform::truncatefile(fd, st.size)) {
        }
        platform::closefile(fd);
        return false;
    }
    bool ok = platform::writeat(fd, bytes, 0);
    ok = ok && platform::truncatefile(fd, static_cast<std::int64_t>(bytes.size())) && platform::syncfile(fd);
    return platform::closefile(fd) && ok;
}

bool folderrefuses(int error) { return error == EACCES || error == EPERM; }

// A regular file with no other name: the only kind the run may take over as
// its temporary file. Emptying a file with hard links would empty them all.
bool isplainfile(const FileStatus& st) { return st.type == FileType::regular && st.links == 1; }

}  // namespace

std::optional<std::string> readwholefile(const std::string& path, bool uptonul) {
    ReadFile file(path);
    if (!file.isopen()) return std::nullopt;
    return readwholefile(file, uptonul);
}

std::optional<std::string> readwholefile(ReadFile& file, bool uptonul) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const long n = file.read(buffer, sizeof buffer);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        const auto* nul =
            uptonul ? static_cast<const char*>(std::memchr(buffer, '\0', static_cast<std::size_t>(n)))
                    : nullptr;
        text.append(buffer,
                    nul != nullptr ? static_cast<std::size_t>(nul - buffer) : static_cast<std::size_t>(n));
        if (nul != nullptr) break;
    }
    return text;
}

std::vector<std::string> splitlines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string joinlines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += crlf;
    }
    return text;
}

bool writewholefile(const std::string& path, std::string_view bytes) {
    FileStatus st;
    const int fd = openregular(path, platform::openwrite | platform::opencreate | platform::opentruncate,
                               Links::follow, st);
    if (fd < 0) return false;
    const bool written = writeall(fd, bytes);
    const bool closed = platform::closefile(fd);
    return written && closed;
}

// Our own replacement, deliberately: GLib's g_file_set_contents renames the
// new file over the path itself, so a symbolic link there becomes a plain
// file while the file it pointed to keeps the old bytes, and the old file's
// owner is lost; and no replacement at hand reserves the room first when it
// must rewrite a file in place.
bool replacefile(const std::string& path, std::string_view bytes) {
    FileReplacement file;
    return file.begin(path) && file.append(bytes) && file.commit();
}

bool FileReplacement::begin(const std::string& path) {
    abandon();
    const auto target = followlinks(path);
    if (!target) return false;
    const auto old = platform::statpath(*target);
    const bool exists = old.has_value();
    if (exists) {
        if (old->type != FileType::regular) return false;
        if (!platform::canwrite(*target)) return false;
    } else if (errno != ENOENT) {
        return false;
    }

    // A long name leaves room for the dot and the suffix within NAME_MAX.
    const std::string stem = folderpart(*target) + "." + filenamepart(*target).substr(0, 200) + ".";
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + randomsuffix();
        fd = platform::openfile(
            temporary,
            platform::openwrite | platform::opencreate | platform::openexclusive | platform::opennofollow,
            exists ? (old->mode & 0777) : 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0 && !(exists && folderrefuses(errno))) return false;

    target_ = *target;
    exists_ = exists;
    open_ = true;
    if (fd < 0) {
        inplace_ = true;
        return true;
    }
    temporary_ = temporary;
    fd_ = fd;
    if (exists) platform::copyownership(fd, *old);
    return true;
}

bool FileReplacement::append(std::string_view bytes) {
    if (!open_ || failed_) return false;
    if (inplace_)
        pending_.append(bytes);
    else
        failed_ = !writeall(fd_, bytes);
    return !failed_;
}

bool FileReplacement::commit() {
    if (!open_) return false;
    if (failed_) {
        abandon();
        return false;
    }
    if (inplace_) {
        const bool ok = rewriteinplace(target_, pending_);
        reset();
        return ok;
    }
    bool ok = platform::syncfile(fd_);
    ok = platform::closefile(fd_) && ok;
    fd_ = -1;
    if (ok && platform::replacename(temporary_, target_)) {
        temporary_.clear();
        reset();
        return true;
    }
    // A sticky folder lets us add a name but not replace another user's
    // file: that file is rewritten in place with the bytes written so far.
    const int error = errno;
    bool rewritten = false;
    if (ok && exists_ && folderrefuses(error))
        if (const auto bytes = readwholefile(temporary_)) rewritten = rewriteinplace(target_, *bytes);
    abandon();
    return rewritten;
}

void FileReplacement::abandon() {
    if (fd_ >= 0) platform::closefile(fd_);
    fd_ = -1;
    if (!temporary_.empty()) platform::removefile(temporary_);
    temporary_.clear();
    reset();
}

void FileReplacement::reset() {
    target_.clear();
    pending_.clear();
    pending_.shrink_to_fit();
    open_ = exists_ = inplace_ = failed_ = false;
}

FileAppender::~FileAppender() { close(); }

namespace {

void remember(const FileStatus& st, std::uint64_t& device, std::uint64_t& inode, std::uint32_t& mode,
              std::uint32_t& owner, std::uint32_t& group) {
    device = st.device;
    inode = st.inode;
    mode = st.mode;
    owner = st.owner;
    group = st.group;
}

}  // namespace

bool FileAppender::open(const std::string& path, Links links) {
    close();
    path_ = path;
    links_ = links;
    FileStatus st;
    fd_ = openregular(path, platform::openwrite | platform::openappend, links, st);
    if (fd_ < 0) return false;
    remember(st, device_, inode_, mode_, owner_, group_);
    return true;
}

TemporaryFile FileAppender::opentemporary(const std::string& path) {
    close();
    path_ = path;
    links_ = Links::refuse;
    if (const auto there = platform::statpath(path, platform::Follow::none); there && !isplainfile(*there))
        return {};
    constexpr unsigned flags =
        platform::openwrite | platform::openappend | platform::opennofollow | platform::opennonblock;
    bool created = true;
    int fd = platform::openfile(path, flags | platform::opencreate | platform::openexclusive);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = platform::openfile(path, flags);
    }
    if (fd < 0) return {};
    const auto st = platform::statdescriptor(fd);
    if (!st || !isplainfile(*st) || (!created && !platform::truncatefile(fd, 0))) {
        platform::closefile(fd);
        return {false, created};
    }
    fd_ = fd;
    remember(*st, device_, inode_, mode_, owner_, group_);
    return {true, true};
}

bool FileAppender::reopen() {
    FileStatus st;
    const int fd = openregular(path_, platform::openwrite | platform::openappend, links_, st);
    if (fd < 0) return false;
    // The old file is gone from the user's sight; what it held is theirs to
    // keep or lose, and a failure to close it changes nothing here.
    platform::closefile(fd_);
    fd_ = fd;
    remember(st, device_, inode_, mode_, owner_, group_);
    return true;
}

bool FileAppender::append(std::string_view bytes) {
    if (fd_ < 0) return false;
    // One lookup of the path per append, as an open would make: a file
    // deleted or moved away refuses the append, another file at the path
    // gets it. The quick lookup costs little more than the access check it
    // replaces.
    const auto st = platform::statquick(path_, followof(links_));
    if (!isregular(st)) return false;
    if (st->device != device_ || st->inode != inode_) {
        if (!reopen()) return false;
    } else if (st->mode != mode_ || st->owner != owner_ || st->group != group_) {
        // Its mode or owner changed since the last check: ask as an open
        // would. (A change of an access list alone leaves the mode as it is
        // and goes unseen; the file written is still the one at the path.)
        if (!platform::canwrite(path_)) return false;
        remember(*st, device_, inode_, mode_, owner_, group_);
    }
    const std::size_t written = platform::writesome(fd_, bytes);
    if (written == bytes.size()) return true;
    // No fragment of a line stays at the end of the file.
    if (const auto now = platform::statdescriptor(fd_);
        written > 0 && now && now->size >= static_cast<std::int64_t>(written))
        if (!platform::truncatefile(fd_, now->size - static_cast<std::int64_t>(written))) {
        }  // the write already failed; its report stands
    return false;
}

bool FileAppender::close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    return platform::closefile(fd);
}

bool appendtofile(const std::string& path, std::string_view bytes) {
    FileAppender appender;
    if (!appender.open(path)) return false;
    const bool written = appender.append(bytes);
    return appender.close() && written;
}

TemporaryFile createtemporaryfile(const std::string& path) {
    FileAppender appender;
    TemporaryFile result = appender.opentemporary(path);
    if (!appender.close()) result.ok = false;
    return result;
}

bool isnulldevice(const std::string& path) {
    const auto st = platform::statpath(path);
    return st && st->nulldevice;
}

int opennulldevice(const std::string& path) {
    const int fd = platform::openfile(path, platform::openwrite | platform::opennonblock);
    if (fd < 0) return -1;
    const auto st = platform::statdescriptor(fd);
    if (!st || !st->nulldevice) {
        platform::closefile(fd);
        return -1;
    }
    return fd;
}

}  // namespace pellacot
