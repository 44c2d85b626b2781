#pragma once
// A regular file's bytes in memory, read-only, for a reader that jumps about
// a large file: it looks at them in place rather than copying each stretch
// it reads out of the system's cache.
//
// A file that another program makes shorter while it is mapped would kill
// the process at the first look past its new end (SIGBUS). Instead such a
// look reads zeros, and shrank() says that it happened, so that the reader
// reports the file as unreadable rather than trusting what it saw. Where the
// system offers no such mapping (Windows here) map() gives nothing and the
// caller reads the file as before.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pellacot::platform {

class MappedFile {
public:
    // The whole of the file open at fd (which stays the caller's), size
    // bytes of it; nothing when it cannot be mapped (an empty file, too many
    // files mapped at once, the system refused).
    static std::unique_ptr<MappedFile> map(int fd, std::int64_t size);
    // Whether this system maps files at all (when not, map() gives nothing).
    static bool offered();
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const char* data() const { return data_; }
    std::int64_t size() const { return size_; }
    // The file got shorter while mapped: from the look past its end on,
    // everything from that page to the end of the mapping reads as zeros.
    bool shrank() const;
    // Gives back the pages looked at so far: they count as the process's
    // memory while mapped, though the system's cache holds them anyway. A
    // later look maps them again.
    void release();

private:
    MappedFile(char* data, std::int64_t size, int slot) : data_(data), size_(size), slot_(slot) {}
    char* data_;
    std::int64_t size_;
    int slot_;  // in the table the fault handler looks in
};

}  // namespace pellacot::platform
