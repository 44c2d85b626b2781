#include "common/textfile.hpp"

#include "common/fileidentity.hpp"
#include "common/readfile.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

namespace pellacot {

namespace {

// The bytes written before a failure, or all of them.
std::size_t writesome(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool writeall(int fd, std::string_view bytes) { return writesome(fd, bytes) == bytes.size(); }

bool lookup(const std::string& path, Links links, struct stat& st) {
    return (links == Links::follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0;
}

// Opens path for writing, refusing anything but a regular file without ever
// waiting: what sits at the path is looked at first (a device is not even
// opened), and the open cannot block on a FIFO put there meanwhile.
int openregular(const std::string& path, int flags, Links links, struct stat& st) {
    if (lookup(path, links, st) && !S_ISREG(st.st_mode)) return -1;
    const int nofollow = links == Links::refuse ? O_NOFOLLOW : 0;
    const int fd = ::open(path.c_str(), flags | nofollow | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything up to and including the last '/'; empty for a bare name.
std::string folderof(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameof(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Eight letters or digits that no other writer is likely to pick at the same
// moment; O_EXCL settles any clash.
std::string randomsuffix() {
    static constexpr std::string_view alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char noise[8] = {};
    if (::getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
        static std::atomic<std::uint64_t> counter{0};
        std::uint64_t mix =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (static_cast<std::uint64_t>(::getpid()) << 32) ^ (counter++ * 0x9e3779b97f4a7c15ULL);
        for (unsigned char& c : noise) {
            c = static_cast<unsigned char>(mix);
            mix = (mix >> 8) | (mix << 56);
        }
    }
    std::string suffix;
    for (const unsigned char c : noise) suffix += alphabet[c % alphabet.size()];
    return suffix;
}

// Makes a rename into the folder last across a crash; a folder that cannot
// be synced has the new file all the same.
void syncfolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// For a folder that takes no new names: the file is rewritten where it is,
// but only once the disk has given room for every byte, so running out of
// space leaves the old bytes as they were.
bool rewriteinplace(const std::string& path, std::string_view bytes) {
    struct stat st {};
    const int fd = openregular(path, O_WRONLY, Links::follow, st);
    if (fd < 0) return false;
    if (!bytes.empty() && ::posix_fallocate(fd, 0, static_cast<off_t>(bytes.size())) != 0) {
        // A failed reservation may have grown the file; nothing more can be done if this fails too.
        if (::ftruncate(fd, st.st_size) != 0) {
        }
        ::close(fd);
        return false;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool folderrefuses(int error) { return error == EACCES || error == EPERM; }

// A regular file with no other name: the only kind the run may take over as
// its temporary file. Emptying a file with hard links would empty them all.
bool isplainfile(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1; }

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
    struct stat st {};
    const int fd = openregular(path, O_WRONLY | O_CREAT | O_TRUNC, Links::follow, st);
    if (fd < 0) return false;
    const bool written = writeall(fd, bytes);
    const bool closed = ::close(fd) == 0;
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
    struct stat old {};
    bool exists = false;
    if (::stat(target->c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) return false;
        if (::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) return false;
        exists = true;
    } else if (errno != ENOENT) {
        return false;
    }

    // A long name leaves room for the dot and the suffix within NAME_MAX.
    const std::string stem = folderof(*target) + "." + nameof(*target).substr(0, 200) + ".";
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + randomsuffix();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                    exists ? (old.st_mode & 0777) : 0666);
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
    if (exists) {
        struct stat now {};
        if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
            ::fchown(fd, old.st_uid, old.st_gid) != 0)
            if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            }  // the group where we may give it; else the folder's
        // After the owner: a change of owner clears the set-id bits.
        (void)::fchmod(fd, old.st_mode & 07777);
    }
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
    bool ok = ::fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (ok && ::rename(temporary_.c_str(), target_.c_str()) == 0) {
        syncfolder(folderof(target_));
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
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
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

void remember(const struct stat& st, std::uint64_t& device, std::uint64_t& inode, std::uint32_t& mode,
              std::uint32_t& owner, std::uint32_t& group) {
    device = st.st_dev;
    inode = st.st_ino;
    mode = st.st_mode;
    owner = st.st_uid;
    group = st.st_gid;
}

}  // namespace

bool FileAppender::open(const std::string& path, Links links) {
    close();
    path_ = path;
    links_ = links;
    struct stat st {};
    fd_ = openregular(path, O_WRONLY | O_APPEND, links, st);
    if (fd_ < 0) return false;
    remember(st, device_, inode_, mode_, owner_, group_);
    return true;
}

TemporaryFile FileAppender::opentemporary(const std::string& path) {
    close();
    path_ = path;
    links_ = Links::refuse;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !isplainfile(st)) return {};
    constexpr int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool created = true;
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(path.c_str(), flags);
    }
    if (fd < 0) return {};
    if (::fstat(fd, &st) != 0 || !isplainfile(st) || (!created && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return {false, created};
    }
    fd_ = fd;
    remember(st, device_, inode_, mode_, owner_, group_);
    return {true, true};
}

bool FileAppender::reopen() {
    struct stat st {};
    const int fd = openregular(path_, O_WRONLY | O_APPEND, links_, st);
    if (fd < 0) return false;
    // The old file is gone from the user's sight; what it held is theirs to
    // keep or lose, and a failure to close it changes nothing here.
    ::close(fd_);
    fd_ = fd;
    remember(st, device_, inode_, mode_, owner_, group_);
    return true;
}

bool FileAppender::append(std::string_view bytes) {
    if (fd_ < 0) return false;
    // One lookup of the path per append, as an open would make: a file
    // deleted or moved away refuses the append, another file at the path
    // gets it. statx asked for only these fields costs little more than the
    // access check it replaces; a full stat of a file being written costs
    // half as much again as the write itself.
    constexpr unsigned wanted = STATX_TYPE | STATX_MODE | STATX_INO | STATX_UID | STATX_GID;
    const int nofollow = links_ == Links::refuse ? AT_SYMLINK_NOFOLLOW : 0;
    struct statx sx {};
    if (::statx(AT_FDCWD, path_.c_str(), AT_STATX_DONT_SYNC | nofollow, wanted, &sx) != 0) return false;
    struct stat st {};
    if ((sx.stx_mask & wanted) == wanted) {
        st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        st.st_ino = sx.stx_ino;
        st.st_mode = sx.stx_mode;
        st.st_uid = sx.stx_uid;
        st.st_gid = sx.stx_gid;
    } else if (!lookup(path_, links_, st)) {
        return false;
    }
    if (!S_ISREG(st.st_mode)) return false;
    if (st.st_dev != device_ || st.st_ino != inode_) {
        if (!reopen()) return false;
    } else if (st.st_mode != mode_ || st.st_uid != owner_ || st.st_gid != group_) {
        // Its mode or owner changed since the last check: ask as an open
        // would. (A change of an access list alone leaves the mode as it is
        // and goes unseen; the file written is still the one at the path.)
        if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) return false;
        remember(st, device_, inode_, mode_, owner_, group_);
    }
    const std::size_t written = writesome(fd_, bytes);
    if (written == bytes.size()) return true;
    // No fragment of a line stays at the end of the file.
    if (written > 0 && ::fstat(fd_, &st) == 0 && st.st_size >= static_cast<off_t>(written))
        if (::ftruncate(fd_, st.st_size - static_cast<off_t>(written)) != 0) {
        }  // the write already failed; its report stands
    return false;
}

bool FileAppender::close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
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

namespace {

bool isnulldevice(const struct stat& st) {
    struct stat null {};
    return S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
           st.st_rdev == null.st_rdev;
}

}  // namespace

bool isnulldevice(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && isnulldevice(st);
}

int opennulldevice(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !isnulldevice(st)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace pellacot
