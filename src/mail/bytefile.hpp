#pragma once
// Random access to the bytes of a mailbox, from a file or from memory, with
// every read's status checked. The readers never hold a whole file: they
// read windows of it, so memory stays flat however large the file is.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pellacot::mail {

class ByteFile {
public:
    virtual ~ByteFile() = default;
    // The size taken when the file was opened.
    virtual std::int64_t size() const = 0;
    // Up to n bytes at offset into buffer: the count read (short only at the
    // end of the file), or -1 when the medium fails (error() says why).
    virtual std::int64_t readat(std::int64_t offset, char* buffer, std::size_t n) = 0;
    // All the bytes when they are in memory already, else nullptr.
    virtual const char* direct() const { return nullptr; }
    const std::string& error() const { return error_; }

protected:
    std::string error_;
};

// A file opened for reading; the path names it in error texts.
class FileBytes : public ByteFile {
public:
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() override;

    // The open file, or nothing with the reason in why.
    static std::unique_ptr<FileBytes> open(const std::string& path, std::string& why);

    std::int64_t size() const override { return size_; }
    std::int64_t readat(std::int64_t offset, char* buffer, std::size_t n) override;

private:
    FileBytes(int fd, std::int64_t size, std::string path) : fd_(fd), size_(size), path_(std::move(path)) {}
    int fd_;
    std::int64_t size_;
    std::string path_;
};

// Bytes the caller keeps alive for as long as the reader lives.
class MemoryBytes : public ByteFile {
public:
    explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t readat(std::int64_t offset, char* buffer, std::size_t n) override;
    const char* direct() const override { return bytes_.data(); }

private:
    std::string_view bytes_;
};

// A cached window onto a ByteFile for readers that jump about (.dbx): a view
// of n bytes at an offset, read with the following bytes in one go so that
// neighbouring views cost nothing.
class Window {
public:
    Window(ByteFile& file, std::size_t capacity) : file_(file), capacity_(capacity) {}

    enum class Status { ok, pastend, failed };
    // A pointer to n bytes at offset, valid until the next call, or nullptr
    // with the status saying whether the bytes lie past the end of the file
    // or the medium failed.
    const char* view(std::int64_t offset, std::size_t n);
    Status status() const { return status_; }

private:
    ByteFile& file_;
    std::size_t capacity_;
    std::vector<char> buffer_;
    std::int64_t start_ = 0;
    std::size_t length_ = 0;
    Status status_ = Status::ok;
};

}  // namespace pellacot::mail
