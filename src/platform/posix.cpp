/*
 * Carries out the platform file layer on Linux with POSIX and Linux calls: status of paths and
 * descriptors, opening, reading and writing, renaming, listing folders, temporary files and random
 * bytes. The helpers kindof, isnull and statusof turn a struct stat into the layer's FileStatus,
 * and statpath, statdescriptor and listfolder all go through statusof; statquick fills only the
 * fields it asks statx for, and falls back to statpath when statx cannot give them. Reads and
 * writes retry when a signal interrupts them, except readonce, and writesome and writeat loop
 * until every byte is written or the system stops taking them. Failures give false, -1 or nullopt,
 * with errno as the failing call set it.
 */
#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace pellacot::platform {

namespace {

// Only the five kinds the layer names are told apart; sockets, FIFOs and block devices all fall to
// other.
FileType kindof(mode_t mode) {
    if (S_ISREG(mode)) return FileType::regular;
    if (S_ISDIR(mode)) return FileType::folder;
    if (S_ISLNK(mode)) return FileType::link;
    if (S_ISCHR(mode)) return FileType::chardevice;
    return FileType::other;
}

// A character device is the null device when its device number matches that of /dev/null; when
// /dev/null cannot be looked at, the answer is false.
bool isnull(const struct stat& st) {
    struct stat null {};
    return S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
           st.st_rdev == null.st_rdev;
}

// Only the permission and set-id bits (07777) go into mode, since type carries the file's kind.
FileStatus statusof(const struct stat& st) {
    FileStatus status;
    status.type = kindof(st.st_mode);
    status.device = static_cast<std::uint64_t>(st.st_dev);
    status.inode = static_cast<std::uint64_t>(st.st_ino);
    status.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
    status.owner = st.st_uid;
    status.group = st.st_gid;
    status.links = static_cast<std::uint64_t>(st.st_nlink);
    status.size = static_cast<std::int64_t>(st.st_size);
    status.nulldevice = S_ISCHR(st.st_mode) && isnull(st);
    return status;
}

}  // namespace

// Follow::links looks through a symbolic link to its target; otherwise lstat reports the link
// itself.
std::optional<FileStatus> statpath(const std::string& path, Follow follow) {
    struct stat st {};
    if ((follow == Follow::links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return std::nullopt;
    return statusof(st);
}

// Fills type, device, inode, mode and owners only; links, size and nulldevice are not filled, so a
// caller that needs them uses statpath.
std::optional<FileStatus> statquick(const std::string& path, Follow follow) {
    // statx asked for only these fields costs little more than an access
    // check; a full stat of a file being written costs half as much again
    // as a write itself.
    constexpr unsigned wanted = STATX_TYPE | STATX_MODE | STATX_INO | STATX_UID | STATX_GID;
    const int nofollow = follow == Follow::none ? AT_SYMLINK_NOFOLLOW : 0;
    struct statx sx {};
    // AT_STATX_DONT_SYNC lets a network file system answer from what it has cached instead of
    // asking its server first.
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_DONT_SYNC | nofollow, wanted, &sx) != 0) return std::nullopt;
    // A file system that could not supply every field asked for gets a full stat instead, so the
    // result never lacks one of them.
    if ((sx.stx_mask & wanted) != wanted) return statpath(path, follow);
    FileStatus status;
    status.type = kindof(sx.stx_mode);
    // statx gives the device as major and minor numbers; makedev joins them into the number st_dev
    // holds, so statquick and statpath give the same device for the same file.
    status.device = static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    status.inode = sx.stx_ino;
    status.mode = sx.stx_mode & 07777;
    status.owner = sx.stx_uid;
    status.group = sx.stx_gid;
    return status;
}

std::optional<FileStatus> statdescriptor(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return statusof(st);
}

// Translates the layer's open flags, and returns the descriptor or -1 with errno. Read alone, or
// neither read nor write, opens read-only; O_CLOEXEC keeps the descriptor out of programs this one
// starts, and O_NOCTTY keeps a terminal opened here from becoming the process's controlling one.
int openfile(const std::string& path, unsigned flags, std::uint32_t mode) {
    int how = O_CLOEXEC | O_NOCTTY;
    if ((flags & openread) && (flags & openwrite))
        how |= O_RDWR;
    else if (flags & openwrite)
        how |= O_WRONLY;
    else
        how |= O_RDONLY;
    if (flags & opencreate) how |= O_CREAT;
    if (flags & openexclusive) how |= O_EXCL;
    if (flags & opentruncate) how |= O_TRUNC;
    if (flags & openappend) how |= O_APPEND;
    if (flags & opennofollow) how |= O_NOFOLLOW;
    if (flags & opennonblock) how |= O_NONBLOCK;
    return ::open(path.c_str(), how, static_cast<mode_t>(mode));
}

// Clears only O_NONBLOCK, keeping the descriptor's other status flags.
bool setblocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

int opennull() { return ::open("/dev/null", O_RDWR); }

// Only EBADF counts as closed; any other failure of fcntl gives false.
bool descriptorclosed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

void binarymode(int) {}

// F_DUPFD_CLOEXEC gives the lowest free number of 3 or more, so a copy never takes the place of
// standard input, output or error.
int duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); }

bool isterminal(int fd) { return ::isatty(fd) == 1; }

// Advice only: its result is ignored and reading works the same without it.
void readingsequentially(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

// Gives poll's result: 1 when the descriptor has something to read (or has hung up), 0 after ms
// milliseconds, -1 on error; a negative ms waits without limit.
int waitreadable(int fd, int ms) {
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, ms);
}

// A single read with no retry, so an interruption by a signal reaches the caller as -1 with errno
// EINTR.
long readonce(int fd, char* buffer, std::size_t n) { return static_cast<long>(::read(fd, buffer, n)); }

// Retries only on EINTR; gives the bytes read, 0 at the end of the file, or -1 with errno. A short
// count is returned as it is.
long readat(int fd, char* buffer, std::size_t n, std::int64_t offset) {
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        return static_cast<long>(got);
    }
}

long readsome(int fd, char* buffer, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, n);
        if (got < 0 && errno == EINTR) continue;
        return static_cast<long>(got);
    }
}

// Gives the number of bytes that went out; fewer than bytes.size() means a write failed or took
// nothing, with errno from that write when it failed.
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

// Each pass writes at offset plus what is done: 10 bytes at offset 100, of which the first write
// takes 4, go on with 6 bytes at 104. A failed or empty write gives false.
bool writeat(int fd, std::string_view bytes, std::int64_t offset) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool truncatefile(int fd, std::int64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0; }

// Allocates the file's blocks from offset 0 up to size, so later writes into that range do not
// fail for want of space; posix_fallocate returns an error number and does not set errno.
bool reservespace(int fd, std::int64_t size) {
    return ::posix_fallocate(fd, 0, static_cast<off_t>(size)) == 0;
}

bool syncfile(int fd) { return ::fsync(fd) == 0; }

bool closefile(int fd) { return ::close(fd) == 0; }

// Gives the file at fd the owner, group and permission bits of from where they differ; when both
// owner and group cannot be set, the group alone is tried, and failures are otherwise ignored.
void copyownership(int fd, const FileStatus& from) {
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_uid != from.owner || now.st_gid != from.group) &&
        ::fchown(fd, from.owner, from.group) != 0)
        if (::fchown(fd, static_cast<uid_t>(-1), from.group) != 0) {
        }  // the group where we may give it; else the folder's
    // After the owner: a change of owner clears the set-id bits.
    (void)::fchmod(fd, from.mode & 07777);
}

// AT_EACCESS checks with the effective user and group ids, those an open would use.
bool canwrite(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

// rename replaces a file already at to in a single step.
bool replacename(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    // The rename lasts across a crash once its folder is synced; a folder
    // that cannot be synced has the new name all the same.
    const auto slash = to.rfind('/');
    // The folder part keeps its trailing slash, so a name at the root ("/x") gives "/" and a bare
    // name gives ".".
    const std::string folder = slash == std::string::npos ? "." : to.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
    return true;
}

bool removefile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool makefolder(const std::string& path, std::uint32_t mode) {
    return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

std::string librarypath(const std::string& path) { return path; }

// nullopt when the path is no symbolic link or cannot be looked at; an empty string when the
// link's text cannot be read or fills all PATH_MAX bytes, where it may have been cut short.
std::optional<std::string> linktarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::string();
    target.resize(static_cast<std::size_t>(n));
    return target;
}

// realpath resolves every link, "." and ".." and needs the path to exist; the buffer it allocates
// is freed through the unique_ptr.
std::optional<std::string> canonicalpath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

bool isabsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string rootof(std::string_view) { return "/"; }

// Calls each with every entry but "." and "..", with that entry's own status (links not followed).
// An empty folder name lists the root. False when the folder cannot be opened or reading it fails,
// with errno from that failure.
bool listfolder(const std::string& folder,
                const std::function<void(const std::string& name, const FileStatus& status)>& each) {
    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr) return false;
    const std::string prefix = folder.empty() ? "/" : folder.back() == '/' ? folder : folder + "/";
    for (;;) {
        // readdir gives null both at the end and on an error; only errno cleared beforehand tells
        // the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::lstat((prefix + name).c_str(), &st) != 0) continue;  // gone since the folder was read
        each(name, statusof(st));
    }
    // closedir may change errno, so the value left by the read is saved and put back.
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return error == 0;
}

// $TMPDIR when set and not empty, else /tmp.
std::string temporaryfolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// mkostemp replaces the six X's with a unique suffix and creates the file exclusively; the name is
// unlinked at once, so the file lives only while its descriptor is open. fd is set only on
// success; when the unlink fails the file is closed, the unlink tried again, removefailed set and
// errno restored to the first failure's.
AnonymousFile openanonymous(const std::string& folder, std::string_view stem) {
    AnonymousFile file;
    file.path = folder + "/" + std::string(stem) + "-XXXXXX";
    const int fd = ::mkostemp(file.path.data(), O_CLOEXEC);
    if (fd < 0) return file;
    if (::unlink(file.path.c_str()) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(file.path.c_str());
        file.removefailed = true;
        errno = error;
        return file;
    }
    file.fd = fd;
    return file;
}

// GRND_NONBLOCK makes the call fail rather than wait when the kernel's pool is not yet ready; a
// short or failed read gives false.
bool randombytes(void* buffer, std::size_t n) {
    return ::getrandom(buffer, n, GRND_NONBLOCK) == static_cast<ssize_t>(n);
}

std::uint64_t processid() { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace pellacot::platform
