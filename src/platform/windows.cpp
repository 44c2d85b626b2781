/*
 * Carries out the platform file layer on Windows with the wide Win32 calls, so that callers
 * written for POSIX get descriptors, errno values and FileStatus much as on Linux. Paths arrive as
 * UTF-8 and are widened to UTF-16 by widen; names come back through narrow. Files are opened as
 * Win32 handles with every share mode and wrapped by _open_osfhandle into C runtime descriptors,
 * which handleof turns back into handles for the calls that need them. Failed Win32 calls go
 * through seterrno, which maps GetLastError onto errno; status comes from a handle opened by
 * openforlook and read by statushandle.
 */
#include "platform/files.hpp"

// clang-format off
#include <windows.h>
#include <winioctl.h>
#include <bcrypt.h>
// clang-format on
#include <fcntl.h>
#include <io.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace pellacot::platform {

namespace {

// errno for the last Windows error, so callers word it as on Linux.
int errnoof(DWORD error) {
    // Any error not listed reads as EIO.
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_DRIVE:
            return ENOENT;
        // Another program's share or lock conflicts count as refused access.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
        case ERROR_PRIVILEGE_NOT_HELD:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        default:
            return EIO;
    }
}

// Must run straight after the failing call, before anything else can change the last error.
void seterrno() { errno = errnoof(GetLastError()); }

// Paths are UTF-8 above this layer; the wide calls take UTF-16. Text that is
// no UTF-8 names no file. Converts into out, reusing its room.
bool widen(const std::string& text, std::wstring& out) {
    // Cleared first, so a failed conversion leaves out empty; an empty text converts to an empty
    // string and succeeds.
    out.clear();
    if (text.empty()) return true;
    // MultiByteToWideChar takes an int length.
    if (text.size() > INT_MAX) return false;
    // MB_ERR_INVALID_CHARS makes text that is no UTF-8 fail rather than turn into replacement
    // characters; this first call only measures.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return false;
    out.resize(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(),
                        n);
    return true;
}

// Like widen, but into a new string; nullopt for text that is no UTF-8 or too long.
std::optional<std::wstring> wide(const std::string& text) {
    std::wstring out;
    if (!widen(text, out)) return std::nullopt;
    return out;
}

// The first call measures; a failed measure gives an empty string.
std::string narrow(std::wstring_view text) {
    if (text.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                            nullptr);
    return out;
}

// Deleter for a unique_ptr over a HANDLE, skipping INVALID_HANDLE_VALUE, the value a failed
// CreateFileW gives; unique_ptr never calls it for a null handle.
struct HandleCloser {
    void operator()(HANDLE h) const {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Every share mode, so a handle held here never keeps others from reading, writing, renaming or
// deleting the file.
constexpr DWORD shareall = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens a path only to look at it (attributes, identity, reparse data).
HANDLE openforlook(const std::wstring& path, Follow follow) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;  // folders open too
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself instead of what it leads to.
    if (follow == Follow::none) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    // Asks only to read attributes, not the file's contents.
    const HANDLE h =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, shareall, nullptr, OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) seterrno();
    return h;
}

// Only a console handle has a console mode, so GetConsoleMode succeeding identifies one.
bool isconsole(HANDLE h) {
    DWORD mode = 0;
    return GetConsoleMode(h, &mode) != 0;
}

// A character device that is neither a console nor a serial port: the null
// device, the only one a path can open besides those.
bool isnullhandle(HANDLE h) {
    if (GetFileType(h) != FILE_TYPE_CHAR || isconsole(h)) return false;
    // GetCommState succeeds only on a communications device, so its failure rules out a serial
    // port.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    return GetCommState(h, &dcb) == 0;
}

// Symbolic links and junctions (mount points) both count as links; other reparse points are read
// as the files or folders they are.
bool islinktag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

// Fills FileStatus from an open handle. Character devices and pipes get no identity or size and
// mode 0666. Disk files take the volume serial as device and the file index as inode; mode is made
// from the read-only attribute: 0444 or 0666 for a file, 0555 or 0777 for a folder. lookingatlink
// is true only for a handle opened without following, where a link or junction reports as
// FileType::link with mode 0777.
std::optional<FileStatus> statushandle(HANDLE h, bool lookingatlink) {
    FileStatus status;
    const DWORD kind = GetFileType(h);
    if (kind == FILE_TYPE_CHAR) {
        status.type = FileType::chardevice;
        status.nulldevice = isnullhandle(h);
        status.mode = 0666;
        return status;
    }
    if (kind != FILE_TYPE_DISK) {
        status.type = FileType::other;
        status.mode = 0666;
        return status;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        seterrno();
        return std::nullopt;
    }
    status.device = info.dwVolumeSerialNumber;
    // The 64-bit index from its two halves: high 1 and low 5 give 0x100000005.
    status.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    status.links = info.nNumberOfLinks;
    status.size =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    const bool readonly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (lookingatlink && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
            islinktag(tag.ReparseTag)) {
            status.type = FileType::link;
            status.mode = 0777;
            return status;
        }
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        status.type = FileType::folder;
        status.mode = readonly ? 0555 : 0777;
    } else {
        status.type = FileType::regular;
        status.mode = readonly ? 0444 : 0666;
    }
    return status;
}

// _get_osfhandle gives INVALID_HANDLE_VALUE for a descriptor with no handle behind it.
HANDLE handleof(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The reparse data of a symbolic link or junction, as the system keeps it.
struct ReparseData {
    // The head of the system's reparse buffer: tag, data length and a reserved word, then the byte
    // offsets and lengths of the substitute and print names, counted from where the names begin.
    DWORD tag;
    WORD length;
    WORD reserved;
    WORD substituteoffset;
    WORD substitutelength;
    WORD printoffset;
    WORD printlength;
};

}  // namespace

// An empty path or text that is no UTF-8 fails as ENOENT; follow decides whether a link is opened
// itself and reported as FileType::link.
std::optional<FileStatus> statpath(const std::string& path, Follow follow) {
    const auto name = wide(path);
    if (!name || name->empty()) {
        errno = ENOENT;
        return std::nullopt;
    }
    const Handle h(openforlook(*name, follow));
    if (h.get() == INVALID_HANDLE_VALUE) return std::nullopt;
    return statushandle(h.get(), follow == Follow::none);
}

std::optional<FileStatus> statquick(const std::string& path, Follow follow) {
    // Made before every append of a kept address: the path's wide form goes
    // into this thread's buffer, so the check allocates nothing once the
    // buffer has grown to the path's length.
    thread_local std::wstring name;
    if (!widen(path, name) || name.empty()) {
        errno = ENOENT;
        return std::nullopt;
    }
    const Handle h(openforlook(name, follow));
    if (h.get() == INVALID_HANDLE_VALUE) return std::nullopt;
    return statushandle(h.get(), follow == Follow::none);
}

// Passes false, so the file is reported as opened, never as FileType::link.
std::optional<FileStatus> statdescriptor(int fd) {
    const HANDLE h = handleof(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return std::nullopt;
    }
    return statushandle(h, false);
}

// Maps the layer's flags onto CreateFileW and wraps the handle in a descriptor; -1 with errno on
// failure.
int openfile(const std::string& path, unsigned flags, std::uint32_t mode) {
    const auto name = wide(path);
    if (!name || name->empty()) {
        errno = ENOENT;
        return -1;
    }
    DWORD access = 0;
    if (flags & openread) access |= GENERIC_READ;
    if (flags & openwrite) access |= GENERIC_WRITE;
    // Neither read nor write asked opens for reading, as on Linux.
    if (access == 0) access = GENERIC_READ;
    // Without opencreate a missing file fails; opencreate alone opens or creates, and with
    // openexclusive fails when the file exists. Truncation is done apart, below.
    DWORD disposition = OPEN_EXISTING;
    if ((flags & opencreate) && (flags & openexclusive))
        disposition = CREATE_NEW;
    else if (flags & opencreate)
        disposition = OPEN_ALWAYS;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    // A new file whose mode lacks the owner-write bit (0444, say) is made read-only, the nearest
    // Windows has; CreateFileW ignores the attribute when the file already exists.
    if ((flags & opencreate) && (mode & 0200) == 0) attributes = FILE_ATTRIBUTE_READONLY;
    DWORD options = FILE_FLAG_BACKUP_SEMANTICS;  // a folder opens, to be refused as no regular file
    if (flags & opennofollow) options |= FILE_FLAG_OPEN_REPARSE_POINT;
    // Others may read, write, rename and delete the file meanwhile, as on
    // Linux; the handle is not inherited by programs this one starts.
    const HANDLE h =
        CreateFileW(name->c_str(), access, shareall, nullptr, disposition, attributes | options, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        seterrno();
        return -1;
    }
    // The reparse-point flag opened the link itself; a link or junction is then refused with ELOOP
    // as O_NOFOLLOW does, while other reparse points open as files.
    if (flags & opennofollow) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
            (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && islinktag(tag.ReparseTag)) {
            CloseHandle(h);
            errno = ELOOP;
            return -1;
        }
    }
    // Only a disk file has an end to set; a device or pipe opened with opentruncate is left as it
    // is.
    if ((flags & opentruncate) && GetFileType(h) == FILE_TYPE_DISK) {
        FILE_END_OF_FILE_INFO end{};
        if (!SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end)) {
            seterrno();
            CloseHandle(h);
            return -1;
        }
    }
    // _O_NOINHERIT keeps the descriptor from programs this one starts; _O_BINARY stops the runtime
    // translating line ends.
    int crtflags = _O_BINARY | _O_NOINHERIT;
    if (!(flags & openwrite)) crtflags |= _O_RDONLY;
    if (flags & openappend) crtflags |= _O_APPEND;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), crtflags);
    // The handle, not yet owned by a descriptor, is closed here.
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
    }
    return fd;
}

// Nothing to clear: openfile ignores opennonblock here.
bool setblocking(int) { return true; }

// NUL is the null device, opened for reading and writing.
int opennull() {
    const HANDLE h =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, shareall, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        seterrno();
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_NOINHERIT);
    if (fd < 0) CloseHandle(h);
    return fd;
}

bool descriptorclosed(int fd) {
    // -2 is a program without a console's standard descriptor.
    const intptr_t h = _get_osfhandle(fd);
    return h == -1 || h == -2;
}

// Text-mode descriptors, the standard ones among them, would otherwise have "\n" written as
// "\r\n".
void binarymode(int fd) { (void)_setmode(fd, _O_BINARY); }

int duplicate(int fd) {
    // _dup gives the lowest free number; the standard ones are taken by now.
    return _dup(fd);
}

bool isterminal(int fd) {
    const HANDLE h = handleof(fd);
    return h != INVALID_HANDLE_VALUE && isconsole(h);
}

void readingsequentially(int) {}

// Gives 1 when a read need not wait, 0 after ms milliseconds with nothing; disk files and
// character devices other than a console always count as readable.
int waitreadable(int fd, int ms) {
    const HANDLE h = handleof(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    switch (GetFileType(h)) {
        case FILE_TYPE_PIPE: {
            // A pipe cannot be waited on: it is looked at every few
            // milliseconds. A broken pipe reads as its end at once.
            const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(ms);
            for (;;) {
                DWORD available = 0;
                // A failed peek, as on a broken pipe, gives 1, so the read that follows reports
                // the end or the error.
                if (!PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr) || available > 0) return 1;
                // The deadline is fixed once: with ms 50 the pipe is looked at about every 10 ms,
                // five or six times, before 0.
                if (GetTickCount64() >= until) return 0;
                Sleep(10);
            }
        }
        case FILE_TYPE_CHAR:
            // A console input handle is signalled while input events wait, which may be key
            // releases or mouse events, so 1 does not promise a character.
            if (isconsole(h)) return WaitForSingleObject(h, static_cast<DWORD>(ms)) == WAIT_TIMEOUT ? 0 : 1;
            return 1;
        default:
            return 1;
    }
}

// _read takes an unsigned count, so n is capped at 1 GiB (1u << 30) and a larger request gives a
// short count.
long readonce(int fd, char* buffer, std::size_t n) {
    const unsigned chunk = n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
    return static_cast<long>(_read(fd, buffer, chunk));
}

// An OVERLAPPED holding only an offset makes a synchronous ReadFile read there; the file pointer
// moves as it does. The end of the file reads as 0, as pread gives.
long readat(int fd, char* buffer, std::size_t n, std::int64_t offset) {
    const DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    if (ReadFile(handleof(fd), buffer, chunk, &got, &where)) return static_cast<long>(got);
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    seterrno();
    return -1;
}

long readsome(int fd, char* buffer, std::size_t n) {
    const unsigned chunk = n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
    return static_cast<long>(_read(fd, buffer, chunk));
}

// Writes in chunks of at most 1 GiB; gives the bytes written, stopping at the first failed or
// empty write.
std::size_t writesome(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        const unsigned chunk = left > (1u << 30) ? (1u << 30) : static_cast<unsigned>(left);
        const int n = _write(fd, bytes.data() + done, chunk);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Chunks as writesome does, each at offset plus the bytes done; a write of zero bytes counts as
// failure, so the loop cannot spin.
bool writeat(int fd, std::string_view bytes, std::int64_t offset) {
    const HANDLE h = handleof(fd);
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t left = bytes.size() - done;
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        const auto at = static_cast<std::uint64_t>(offset) + done;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD n = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &n, &where) || n == 0) {
            seterrno();
            return false;
        }
        done += n;
    }
    return true;
}

// _chsize_s takes a 64-bit size and cuts the file or extends it with zeros.
bool truncatefile(int fd, std::int64_t size) { return _chsize_s(fd, size) == 0; }

// Sets the allocation size, reserving room up to size without changing the file's length.
bool reservespace(int fd, std::int64_t size) {
    FILE_ALLOCATION_INFO room{};
    room.AllocationSize.QuadPart = size;
    if (SetFileInformationByHandle(handleof(fd), FileAllocationInfo, &room, sizeof room)) return true;
    seterrno();
    return false;
}

bool syncfile(int fd) {
    if (FlushFileBuffers(handleof(fd))) return true;
    seterrno();
    return false;
}

bool closefile(int fd) { return _close(fd) == 0; }

// A new file takes the permissions its folder gives; of the old one's only
// the read-only flag means anything here, and a read-only file is refused
// before it comes to this.
void copyownership(int, const FileStatus&) {}

// A read-only file is refused outright; otherwise the path is opened with FILE_WRITE_DATA, and the
// handle is closed again at once.
bool canwrite(const std::string& path) {
    const auto name = wide(path);
    if (!name) {
        errno = ENOENT;
        return false;
    }
    // The read-only flag is how a Windows user keeps a file as it is.
    const DWORD attributes = GetFileAttributesW(name->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EACCES;
        return false;
    }
    // For a folder the same right is that of adding a file.
    const Handle h(CreateFileW(name->c_str(), FILE_WRITE_DATA, shareall, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE) {
        seterrno();
        return false;
    }
    return true;
}

// Tries a rename with replace and POSIX semantics on a handle opened for DELETE; when that cannot
// be done, MoveFileExW moves the name instead.
bool replacename(const std::string& from, const std::string& to) {
    const auto source = wide(from);
    const auto target = wide(to);
    if (!source || !target) {
        errno = ENOENT;
        return false;
    }
    // POSIX semantics first: the name moves even while others hold the old
    // file open (they keep reading it whole), as a rename does on Linux.
    // Windows before 10 (1607) and wine may not know it.
    {
        // FILE_FLAG_OPEN_REPARSE_POINT renames a link itself, as rename does on Linux.
        const Handle h(CreateFileW(source->c_str(), DELETE | SYNCHRONIZE, shareall, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        // The new name whole: a relative one would be taken within the file's own folder.
        std::wstring full(MAX_PATH, L'\0');
        // GetFullPathNameW gives the size needed with its terminator when the buffer is small, and
        // the length without it when it fits: a 300-character path asks 301, the buffer grows, and
        // the second call gives 300. A failure leaves full empty and skips to MoveFileExW.
        DWORD n = GetFullPathNameW(target->c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n >= full.size()) {
            full.resize(n);
            n = GetFullPathNameW(target->c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        }
        full.resize(n < full.size() ? n : 0);
        if (h.get() != INVALID_HANDLE_VALUE && !full.empty()) {
            // FILE_RENAME_INFO with its flags word, as FileRenameInfoEx takes it.
            struct RenameInfo {
                DWORD flags;
                HANDLE root;
                DWORD length;
                WCHAR name[1];
            };
            // The two flags ask that an existing target be replaced and that the rename follow
            // POSIX semantics.
            constexpr DWORD replaceifexists = 0x1;
            constexpr DWORD posixsemantics = 0x2;
            constexpr auto renameinfoex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
            // Room for the header and the name; the name needs no terminator, as length gives its
            // size in bytes.
            std::vector<unsigned char> buffer(sizeof(RenameInfo) + full.size() * sizeof(wchar_t));
            auto* info = reinterpret_cast<RenameInfo*>(buffer.data());
            info->flags = replaceifexists | posixsemantics;
            info->root = nullptr;
            info->length = static_cast<DWORD>(full.size() * sizeof(wchar_t));
            std::memcpy(info->name, full.c_str(), info->length);
            if (SetFileInformationByHandle(h.get(), renameinfoex, info, static_cast<DWORD>(buffer.size())))
                return true;
        }
    }
    // Write-through: the move is on disk when the call returns.
    if (MoveFileExW(source->c_str(), target->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    seterrno();
    return false;
}

bool removefile(const std::string& path) {
    const auto name = wide(path);
    if (name && DeleteFileW(name->c_str())) return true;
    if (name) seterrno();
    return false;
}

// mode is ignored: the folder takes the permissions its parent gives.
bool makefolder(const std::string& path, std::uint32_t) {
    const auto name = wide(path);
    if (!name || name->empty()) {
        errno = ENOENT;
        return false;
    }
    if (CreateDirectoryW(name->c_str(), nullptr)) return true;
    seterrno();
    return false;
}

std::string librarypath(const std::string& path) {
    const auto name = wide(path);
    if (!name || name->empty()) return path;
    // The full path, with '\\' between its parts: such a library makes a
    // name it gets into a \\?\ path of its own, where '/' separates nothing
    // and a name without a drive ("/mail/a.pst", "mail/a.pst") is joined to
    // the current folder whole.
    std::wstring full(GetFullPathNameW(name->c_str(), 0, nullptr, nullptr), L'\0');
    DWORD got = full.empty()
                    ? 0
                    : GetFullPathNameW(name->c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (got == 0 || got >= full.size()) return path;
    full.resize(got);
    // A path all in ASCII is passed whole; otherwise its short 8.3 form is used when the volume
    // has one, else the full path.
    bool ascii = true;
    for (const wchar_t c : full) ascii = ascii && c < 0x80;
    if (ascii) return narrow(full);
    const DWORD n = GetShortPathNameW(full.c_str(), nullptr, 0);
    if (n == 0) return narrow(full);
    std::wstring shortname(n, L'\0');
    got = GetShortPathNameW(full.c_str(), shortname.data(), n);
    if (got == 0 || got >= n) return narrow(full);
    shortname.resize(got);
    return narrow(shortname);
}

std::optional<std::string> linktarget(const std::string& path) {
    const auto name = wide(path);
    if (!name || name->empty()) return std::nullopt;
    const Handle h(openforlook(*name, Follow::none));
    if (h.get() == INVALID_HANDLE_VALUE) return std::nullopt;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &tag, sizeof tag) ||
        !(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !islinktag(tag.ReparseTag))
        return std::nullopt;
    std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!DeviceIoControl(h.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                         static_cast<DWORD>(buffer.size()), &got, nullptr) ||
        got < sizeof(ReparseData))
        return std::string();
    ReparseData data{};
    std::memcpy(&data, buffer.data(), sizeof data);
    // A symbolic link has a flags word before its names; a junction none.
    const std::size_t names = sizeof data + (data.tag == IO_REPARSE_TAG_SYMLINK ? sizeof(ULONG) : 0);
    const auto pick = [&](WORD offset, WORD length) -> std::wstring {
        // A name running past the bytes returned gives an empty string instead of reading beyond
        // them.
        if (names + offset + length > got) return std::wstring();
        std::wstring text(length / sizeof(wchar_t), L'\0');
        std::memcpy(text.data(), buffer.data() + names + offset, length);
        return text;
    };
    std::wstring target = pick(data.printoffset, data.printlength);
    if (target.empty()) {
        target = pick(data.substituteoffset, data.substitutelength);
        if (target.rfind(L"\\??\\", 0) == 0) target.erase(0, 4);
    }
    return narrow(target);
}

// Opens through links, then asks the system for the final normalized path of what was opened.
std::optional<std::string> canonicalpath(const std::string& path) {
    const auto name = wide(path);
    if (!name || name->empty()) {
        errno = ENOENT;
        return std::nullopt;
    }
    const Handle h(openforlook(*name, Follow::links));
    if (h.get() == INVALID_HANDLE_VALUE) return std::nullopt;
    std::wstring out(MAX_PATH, L'\0');
    // GetFinalPathNameByHandleW gives the length without terminator when it fits, else the size
    // needed with it; the loop grows out and asks again.
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(h.get(), out.data(), static_cast<DWORD>(out.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) {
            seterrno();
            return std::nullopt;
        }
        if (n < out.size()) {
            out.resize(n);
            break;
        }
        out.resize(n + 1);
    }
    if (out.rfind(L"\\\\?\\UNC\\", 0) == 0)
        out.replace(0, 8, L"\\\\");
    else if (out.rfind(L"\\\\?\\", 0) == 0)
        out.erase(0, 4);
    return narrow(out);
}

// Any path whose second character is ':' counts, as does one starting with either separator.
bool isabsolute(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':') return true;
    return !path.empty() && (path.front() == '\\' || path.front() == '/');
}

// "C:\a" gives "C:\"; "\\srv\share\a" gives "\\srv\share\"; "\\srv\share" with no third separator
// gives itself with "\" added; any other path gives "\", the current drive's root.
std::string rootof(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2)) + "\\";
    if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/')) {
        // \\server\share\ is the root of a network path.
        std::size_t at = path.find_first_of("\\/", 2);
        if (at != std::string_view::npos) at = path.find_first_of("\\/", at + 1);
        return at == std::string_view::npos ? std::string(path) + "\\" : std::string(path.substr(0, at + 1));
    }
    return "\\";
}

// Lists with FindFirstFileExW, asking basic information in large fetches, then looks up each entry
// by path without following links; an entry that cannot be looked up, such as one gone meanwhile,
// is skipped.
bool listfolder(const std::string& folder,
                const std::function<void(const std::string& name, const FileStatus& status)>& each) {
    auto name = wide(folder);
    if (!name) {
        errno = ENOENT;
        return false;
    }
    // The prefix always ends in a separator; an empty folder name becomes "\", the current drive's
    // root.
    if (name->empty() || (name->back() != L'\\' && name->back() != L'/')) *name += L'\\';
    const std::string prefix = narrow(*name);
    *name += L'*';
    WIN32_FIND_DATAW found{};
    const HANDLE h = FindFirstFileExW(name->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                      FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
        seterrno();
        return GetLastError() == ERROR_FILE_NOT_FOUND;  // an empty folder (a drive's root may be)
    }
    do {
        const std::wstring entry = found.cFileName;
        if (entry == L"." || entry == L"..") continue;
        // The listing tells no file's identity: each entry is looked up.
        const std::string child = narrow(entry);
        if (const auto status = statpath(prefix + child, Follow::none)) each(child, *status);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return true;
}

// GetTempPathW gives a path ending in a separator, which is dropped except for a drive root such
// as "C:\" of three characters. A failure or a path longer than MAX_PATH gives ".".
std::string temporaryfolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    std::string out = n > 0 && n <= MAX_PATH ? narrow(std::wstring_view(folder, n)) : std::string(".");
    if (out.size() > 3 && (out.back() == '\\' || out.back() == '/')) out.pop_back();
    return out;
}

// Up to 100 names of stem and six random characters from the 36 of alphabet; a name that exists is
// tried again, and any other failure returns at once without fd set.
AnonymousFile openanonymous(const std::string& folder, std::string_view stem) {
    AnonymousFile file;
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char noise[6] = {};
        if (!randombytes(noise, sizeof noise)) {
            errno = EIO;
            return file;
        }
        file.path = folder + "\\" + std::string(stem) + "-";
        // Each byte picks by its remainder: 40 gives alphabet[40 % 36], 'e'.
        for (const unsigned char c : noise) file.path += alphabet[c % alphabet.size()];
        const auto name = wide(file.path);
        if (!name) {
            errno = ENOENT;
            return file;
        }
        // Deleted by the system when the last handle to it closes.
        const HANDLE h =
            CreateFileW(name->c_str(), GENERIC_READ | GENERIC_WRITE, shareall, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        // CREATE_NEW fails with ERROR_FILE_EXISTS when the name is taken, which errnoof makes
        // EEXIST.
        if (h == INVALID_HANDLE_VALUE) {
            seterrno();
            if (errno == EEXIST) continue;
            return file;
        }
        file.fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_NOINHERIT);
        if (file.fd < 0) {
            CloseHandle(h);
            errno = EMFILE;
        }
        return file;
    }
    return file;
}

// BCryptGenRandom takes a ULONG count, so a larger request fails; a null algorithm handle with
// BCRYPT_USE_SYSTEM_PREFERRED_RNG uses the system's generator, and a non-negative NTSTATUS means
// success.
bool randombytes(void* buffer, std::size_t n) {
    return n <= ULONG_MAX && BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), static_cast<ULONG>(n),
                                             BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
}

std::uint64_t processid() { return GetCurrentProcessId(); }

}  // namespace pellacot::platform
