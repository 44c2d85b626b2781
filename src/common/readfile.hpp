#pragma once
// The one way the program opens a file to read it. Everything that reads a
// mailbox, a settings or filter file or a folder's messages opens it here,
// so that each of them gets the same guarantees:
//  - the open never waits: a FIFO without a writer would otherwise block
//    the run (or the window) for ever; after the check the descriptor reads
//    as any other;
//  - only a regular file is kept: a device may never end (/dev/zero) and a
//    pipe or folder cannot be read at offsets; a terminal never becomes the
//    process's controlling terminal;
//  - the descriptor is closed on exec, so a program the user opens from the
//    window does not inherit it;
//  - a failure says why in the system's words ("No such file or
//    directory", "Permission denied") or "not a regular file".
// Symbolic links are followed: a mailbox is often reached through one.

#include <cstddef>
#include <cstdint>
#include <string>

namespace pellacot {

class ReadFile {
public:
    ReadFile() = default;
    // Opens the file at path; isopen() tells whether it worked.
    explicit ReadFile(const std::string& path);
    ReadFile(ReadFile&& other) noexcept;
    ReadFile& operator=(ReadFile&& other) noexcept;
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;
    ~ReadFile();

    bool isopen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The size when it was opened.
    std::int64_t size() const { return size_; }
    // Why it could not be opened; empty when open.
    const std::string& error() const { return error_; }
    // Nothing is at the path (or a part of the path is no folder).
    bool missing() const { return missing_; }
    // Something is there but is no regular file.
    bool notregular() const { return notregular_; }

    // Up to n bytes from the current position: the count, 0 at the end, -1
    // on a failure (error() says which). A signal does not end it.
    long read(char* buffer, std::size_t n);

    // Hands the descriptor over to the caller, who closes it; this no longer holds it.
    int release();
    // Closes the file; false when the system reports a failure.
    bool close();

private:
    int fd_ = -1;
    std::int64_t size_ = 0;
    std::string error_;
    bool missing_ = false;
    bool notregular_ = false;
};

}  // namespace pellacot
