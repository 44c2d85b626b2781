#pragma once
// Whole-file reads and writes with every step's status checked. Files are
// byte strings: no character set or line-end conversion happens here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellacot {

inline constexpr std::string_view crlf = "\r\n";

// The whole file, or nothing when it cannot be opened or read or is not a
// regular file (a device or a pipe might never end). With uptonul the text
// ends at the first byte 0 and nothing after it is read.
std::optional<std::string> readwholefile(const std::string& path, bool uptonul = false);

// Splits at CR LF, a lone CR and a lone LF. A final line end does not start
// another line; an empty text has no lines.
std::vector<std::string> splitlines(std::string_view text);

// Each line followed by CR LF.
std::string joinlines(const std::vector<std::string>& lines);

// Creates the file (emptying an existing one), writes the bytes, closes it.
bool writewholefile(const std::string& path, std::string_view bytes);

// Opens an existing file for appending, writes the bytes, closes it. A missing
// file is a failure: this never creates one.
bool appendtofile(const std::string& path, std::string_view bytes);

// An existing file held open for a series of appends, behaving as if it were
// opened for every one: each append first checks that the path still names a
// file that may be written, and a write that fails part-way is cut back.
class FileAppender {
public:
    FileAppender() = default;
    FileAppender(const FileAppender&) = delete;
    FileAppender& operator=(const FileAppender&) = delete;
    ~FileAppender();

    // Opens the file for appending; a missing file is a failure.
    bool open(const std::string& path);
    bool append(std::string_view bytes);
    bool close();
    bool isopen() const { return fd_ >= 0; }

private:
    std::string path_;
    int fd_ = -1;
    long long size_ = 0;
};

}  // namespace pellacot
