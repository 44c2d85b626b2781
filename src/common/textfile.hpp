#pragma once
// Whole-file reads and writes with every step's status checked. Files are
// byte strings: no character set or line-end conversion happens here.
//
// No write here ever waits: a path that names a FIFO, a device, a folder or
// a socket is refused at once (a FIFO without a reader would block the
// window for ever, a device is no file of ours), so the caller shows the
// error text of that write. The null device is opened only on request
// (opennulldevice).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellacot {

class ReadFile;

inline constexpr std::string_view crlf = "\r\n";

// The whole file, or nothing when it cannot be opened or read or is not a
// regular file (a device or a pipe might never end). With uptonul the text
// ends at the first byte 0 and nothing after it is read.
std::optional<std::string> readwholefile(const std::string& path, bool uptonul = false);
// The rest of a file opened already, read to its end.
std::optional<std::string> readwholefile(ReadFile& file, bool uptonul = false);

// Splits at CR LF, a lone CR and a lone LF. A final line end does not start
// another line; an empty text has no lines.
std::vector<std::string> splitlines(std::string_view text);

// Each line followed by CR LF.
std::string joinlines(const std::vector<std::string>& lines);

// Creates the file (emptying an existing one), writes the bytes, closes it.
// For files that are written once and then appended to, such as the output
// file: a failure can leave the file cut short. Files that hold what the
// user kept (settings, filters, histories) go through replacefile.
bool writewholefile(const std::string& path, std::string_view bytes);

// Replaces the file at path by one holding exactly bytes, so that a failure
// at any step leaves the old file whole and a success leaves the new one
// whole, also after a crash:
//  - the new bytes go into a new file of a unique name in the same folder
//    (created with O_EXCL, never following a link), are flushed to disk with
//    fsync, and that file is renamed over the old one;
//  - the new file gets the old one's permission bits, and its owner and
//    group where this process may give them; a new file gets the usual
//    0666 less the umask;
//  - a path that is a symbolic link (or a chain of them) keeps its link: the
//    file it points to is replaced, in that file's folder; a dangling link
//    gets its target created, as an ordinary write would;
//  - an existing file that this user may not write (read-only) is refused:
//    making a file read-only is how a user keeps it as it is;
//  - in a folder that refuses new names but holds a writable file, the file
//    is rewritten in place, after room for every new byte is reserved, so a
//    full disk still leaves the old bytes whole;
//  - a FIFO, device, folder or socket at the path is refused at once.
// On any failure the new file is removed and false returned. Other names of
// a file with hard links keep the old bytes.
bool replacefile(const std::string& path, std::string_view bytes);

// replacefile a piece at a time, for a file too large to build in memory
// first (an export of many contacts) or whose writing may be given up
// half-way (a run stopped by a signal). Every rule of replacefile holds:
// until commit the file at the path is exactly as it was, and a replacement
// that is abandoned, fails or is destroyed uncommitted leaves no trace.
//
//     FileReplacement file;
//     if (!file.begin(path)) ...;              // nothing at the path changed
//     if (!file.append(bytes)) ...;            // each piece tested
//     if (!file.commit()) ...;                 // the new file has taken the path
class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement() { abandon(); }

    // Makes the new file beside the one at path (or, in a folder that takes
    // no new names, prepares to rewrite that file in place). False, with
    // nothing made, for whatever replacefile refuses.
    bool begin(const std::string& path);
    // Adds bytes to the new file. After a failure every later append and
    // the commit fail too.
    bool append(std::string_view bytes);
    // Flushes the new file to disk and puts it in the old one's place.
    // False, leaving the old file as it was, when any step failed.
    bool commit();
    // Removes the new file; the old one stays as it was.
    void abandon();
    // Between a successful begin and the commit or abandon.
    bool isopen() const { return open_; }

private:
    void reset();

    std::string target_;     // the file replaced, links followed
    std::string temporary_;  // the new file's own name until the commit
    int fd_ = -1;
    bool open_ = false;
    bool exists_ = false;   // an old file is there
    bool inplace_ = false;  // the folder takes no new names: the bytes wait here for rewriting in place
    bool failed_ = false;
    std::string pending_;
};

// Opens an existing file for appending, writes the bytes, closes it. A missing
// file is a failure: this never creates one.
bool appendtofile(const std::string& path, std::string_view bytes);

// How a file held open follows the name it was opened by.
enum class Links {
    follow,  // a symbolic link at the path leads to the file to write
    refuse,  // a symbolic link at the path is refused (the run's own files)
};

// The outcome of creating the run's temporary file.
struct TemporaryFile {
    bool ok = false;    // the file is there, empty, and (for opentemporary) open
    bool made = false;  // this call created or emptied the file at the path, so
                        // it is ours to delete; true also when a later step failed

    explicit operator bool() const { return ok; }
};

// A file held open for a series of appends that behaves as if it were opened
// anew for each one, without the cost:
//  - each append first looks the path up once: a file deleted or moved
//    away refuses the append, as a fresh open would; a file made read-only
//    refuses it too;
//  - when the path now names another file (an editor's save renames a new
//    file over the old one), that file is opened for appending and written,
//    so no byte ever goes to a file the user can no longer see;
//  - a write that fails part-way is cut back, so the file never ends in a
//    fragment.
class FileAppender {
public:
    FileAppender() = default;
    FileAppender(const FileAppender&) = delete;
    FileAppender& operator=(const FileAppender&) = delete;
    ~FileAppender();

    // Opens the file for appending; a missing file and anything but a regular
    // file are failures.
    bool open(const std::string& path, Links links = Links::follow);

    // Creates the file at path for the run's temporary list, or empties a
    // regular file left there (by a crash, say), and keeps it open with
    // Links::refuse. Never follows a link: a symbolic link, a FIFO, a device,
    // a folder, or a regular file with other names (hard links) at the path
    // is refused and left untouched.
    TemporaryFile opentemporary(const std::string& path);

    bool append(std::string_view bytes);
    bool close();
    bool isopen() const { return fd_ >= 0; }

private:
    bool reopen();

    std::string path_;
    Links links_ = Links::follow;
    int fd_ = -1;
    // The file the descriptor holds, and what the last write check saw of it.
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    std::uint32_t mode_ = 0;
    std::uint32_t owner_ = 0;
    std::uint32_t group_ = 0;
};

// opentemporary without keeping the file open.
TemporaryFile createtemporaryfile(const std::string& path);

// The one device every write may go to: the null device takes every byte at
// once and keeps none, so writing there can neither wait nor lose a file.
// True when path (links followed) names it, by its device number, so any
// node of it counts.
bool isnulldevice(const std::string& path);

// Opens the null device at path for writing; -1 when path names anything
// else (checked on the open descriptor, so nothing put there meanwhile is
// written) or cannot be opened.
int opennulldevice(const std::string& path);

}  // namespace pellacot
