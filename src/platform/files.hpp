#pragma once
// The one place that knows how the operating system names, opens and lists
// files. Everything above it speaks of paths as UTF-8 text and of open files
// as descriptor numbers; here those become POSIX calls on Linux and, on
// Windows, wide-character calls on UTF-16 paths with every file opened in
// binary mode (the C runtime's text mode would turn LF into CR LF and end a
// read at the byte 0x1A).
//
// Failures return -1, false or nothing and leave the reason in errno, as the
// POSIX calls do, so callers keep one way to tell ENOENT from EACCES and to
// word the failure with std::strerror.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pellacot::platform {

enum class FileType { regular, folder, link, chardevice, other };

// What a lookup tells of a file. On Windows the identity is the volume's
// serial number and the file's index, the mode says only whether the file
// is read-only (0444 or 0666), and owner and group are 0.
struct FileStatus {
    FileType type = FileType::other;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;  // permission bits, with set-id and sticky bits
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint64_t links = 1;  // names of the file (hard links)
    std::int64_t size = 0;
    bool nulldevice = false;  // the null device, by any of its names
};

// How a path is looked up: a symbolic link (a reparse point on Windows) at
// its end either leads on to its target or is looked at itself.
enum class Follow { links, none };

std::optional<FileStatus> statpath(const std::string& path, Follow follow = Follow::links);
// A lookup that asks only for type, identity, mode and owner: the cheapest the
// system offers, for a check made before every write.
std::optional<FileStatus> statquick(const std::string& path, Follow follow);
std::optional<FileStatus> statdescriptor(int fd);

// The ways a file is opened. Every open is close-on-exec (not inherited),
// never makes a terminal the controlling one, and is binary.
enum OpenFlag : unsigned {
    openread = 1u << 0,
    openwrite = 1u << 1,
    opencreate = 1u << 2,     // with the permission bits given (less the umask)
    openexclusive = 1u << 3,  // with opencreate: fails with EEXIST when the name is taken
    opentruncate = 1u << 4,
    openappend = 1u << 5,
    opennofollow = 1u << 6,  // a link at the path's end fails the open (ELOOP)
    opennonblock = 1u << 7,  // a FIFO without a peer does not make the open wait
};
int openfile(const std::string& path, unsigned flags, std::uint32_t mode = 0666);
// Clears opennonblock again on an open descriptor.
bool setblocking(int fd);
// The null device opened for reading and writing.
int opennull();
// Whether descriptor fd is closed (no file behind the number).
bool descriptorclosed(int fd);
// Puts a standard descriptor in binary mode (Windows' C runtime starts them
// in text mode); nothing to do on Linux.
void binarymode(int fd);

inline constexpr int standardinput = 0;
inline constexpr int standardoutput = 1;
inline constexpr int standarderror = 2;

// A second descriptor for the same open file, numbered 3 or above and
// closed on exec.
int duplicate(int fd);
// Whether the descriptor is a terminal (a console on Windows).
bool isterminal(int fd);
// Tells the system the file will be read from start to end.
void readingsequentially(int fd);

// Reads and writes retry after a signal; a short count only at the end of
// the file (read) or after a failure (write).
long readsome(int fd, char* buffer, std::size_t n);
// Waits up to ms milliseconds for a pipe or terminal to have bytes to read
// (or to end): 1 when a read would not wait, 0 when the time ran out, -1
// with errno (EINTR for a signal).
int waitreadable(int fd, int ms);
// One read: -1 with errno EINTR when a signal came first, for a caller that
// checks whether to stop before it reads on.
long readonce(int fd, char* buffer, std::size_t n);
// Up to n bytes at offset, without moving the file position (safe from
// several threads on one descriptor).
long readat(int fd, char* buffer, std::size_t n, std::int64_t offset);
// The bytes written before a failure, or all of them.
std::size_t writesome(int fd, std::string_view bytes);
// All bytes at offset, without moving the file position.
bool writeat(int fd, std::string_view bytes, std::int64_t offset);
bool truncatefile(int fd, std::int64_t size);
// Makes the disk give room for size bytes now, so a later write cannot run out of it.
bool reservespace(int fd, std::int64_t size);
bool syncfile(int fd);
bool closefile(int fd);

// Gives the file open at fd the owner, group and permission bits of
// another, where this process may; on Windows the read-only flag alone.
void copyownership(int fd, const FileStatus& from);

// Whether this user may write the existing file at path (add files to it,
// for a folder).
bool canwrite(const std::string& path);

// Moves the file at from to the name to, replacing a file there, and makes
// the new name last across a crash.
bool replacename(const std::string& from, const std::string& to);
bool removefile(const std::string& path);
// Makes one folder, with the permission bits given (less the umask) on Linux.
bool makefolder(const std::string& path, std::uint32_t mode);

// A name of the file at path that a library taking 8-bit paths can open
// (libpff, libolecf): the path itself on Linux; on Windows, where such a
// library reads the name in the system's code page, the path when it is
// ASCII and else the file's short (8.3) name, which is ASCII.
std::string librarypath(const std::string& path);

// The target a symbolic link at path names, as written in the link; nothing
// when path is no link.
std::optional<std::string> linktarget(const std::string& path);
// An absolute path without links, "." or ".." for an existing path.
std::optional<std::string> canonicalpath(const std::string& path);
// Whether a link's target (as linktarget gives it) is absolute.
bool isabsolute(std::string_view path);
// The root folder a path's parts climb up to ("/" or a drive's "C:\").
std::string rootof(std::string_view path);

// Calls each(name, status) for every entry of the folder but "." and "..",
// with what a lookup of the entry that does not follow links tells (a link
// is FileType::link, its size the link's own); an entry gone since the
// folder was read is left out. The empty text names the root. False, with
// errno, when the folder cannot be read (also part-way).
bool listfolder(const std::string& folder,
                const std::function<void(const std::string& name, const FileStatus& status)>& each);

// The folder for temporary files: $TMPDIR or /tmp on Linux, the user's
// temporary folder on Windows.
std::string temporaryfolder();

// A file for this process alone, in folder, that has no name once made (or
// loses it when closed, on Windows): nothing is left behind, whatever
// happens next. fd is -1 when it could not be made, with errno;
// removefailed tells that it was made at path but could not be made
// nameless (it is removed again then).
struct AnonymousFile {
    int fd = -1;
    std::string path;
    bool removefailed = false;
};
AnonymousFile openanonymous(const std::string& folder, std::string_view stem);

// Fills the buffer with unpredictable bytes; false when the system has none
// ready without waiting.
bool randombytes(void* buffer, std::size_t n);
std::uint64_t processid();

}  // namespace pellacot::platform
