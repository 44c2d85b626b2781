#pragma once
// Access to the bytes of a mailbox, from a file or from memory at any
// offset, or from a stream (a pipe) in order, with every read's status
// checked. The readers never hold a whole file: they read windows of it, so
// memory stays flat however large the file is.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pellacot::platform {
class MappedFile;
}

namespace pellacot::mail {

class ByteFile {
public:
    virtual ~ByteFile() = default;
    // The size taken when the file was opened; -1 for a stream.
    virtual std::int64_t size() const = 0;
    // Up to n bytes at offset into buffer: the count read (short only at the
    // end of the file; a stream may deliver less at any time, and 0 only at
    // its end), or -1 when the medium fails or the reading was stopped
    // (error() says why, stopped() whether it was stopped).
    virtual std::int64_t readat(std::int64_t offset, char* buffer, std::size_t n) = 0;
    // All the bytes when they are in memory already, else nullptr.
    virtual const char* direct() const { return nullptr; }
    // A reader that jumps about the file asks to look at its bytes in place
    // (direct()), where the file can give them so; else nothing changes.
    virtual void preferdirect() {}
    // Before each look at n bytes at offset of direct(): false when the
    // bytes can no longer be trusted (error() says why).
    virtual bool looking(std::int64_t, std::size_t) { return true; }
    const std::string& error() const { return error_; }
    bool stopped() const { return stopped_; }

protected:
    std::string error_;
    bool stopped_ = false;
};

// A file opened for reading; the path names it in error texts.
class FileBytes : public ByteFile {
public:
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() override;

    // The open file, or nothing with the reason in why.
    static std::unique_ptr<FileBytes> open(const std::string& path, std::string& why);
    // A regular file open at fd, which the reader takes over and closes;
    // name stands for it in error texts.
    static std::unique_ptr<FileBytes> adopt(int fd, const std::string& name, std::string& why);

    std::int64_t size() const override { return size_; }
    std::int64_t readat(std::int64_t offset, char* buffer, std::size_t n) override;
    // Maps the file into memory where the system allows.
    void preferdirect() override;
    const char* direct() const override;
    bool looking(std::int64_t offset, std::size_t n) override;

private:
    FileBytes(int fd, std::int64_t size, std::string path);
    int fd_;
    std::int64_t size_;
    std::string path_;
    std::unique_ptr<platform::MappedFile> mapped_;
    // The stretches of the file looked at since the mapped pages were last
    // given back, and how many.
    std::vector<bool> looked_;
    std::size_t lookedcount_ = 0;
    std::size_t laststretch_ = 0;
};

// The bytes of a descriptor that can be read only once, in order (a pipe, a
// terminal): readat takes the offset where the last read ended. The first
// bytes can be looked at before the reading starts. stop is polled before
// every read and whenever one was interrupted by a signal, so that a stop
// is seen even while no byte comes.
class StreamBytes : public ByteFile {
public:
    // fd is taken over and closed.
    StreamBytes(int fd, std::string name, std::function<bool()> stop);
    StreamBytes(const StreamBytes&) = delete;
    StreamBytes& operator=(const StreamBytes&) = delete;
    ~StreamBytes() override;

    // Reads until at least n bytes have come, or the end, or ready says the
    // bytes so far are enough; they are kept to be read again. False when
    // the reading failed or was stopped.
    bool peek(std::size_t n, const std::function<bool(std::string_view)>& ready);
    std::string_view peeked() const { return head_; }

    std::int64_t size() const override { return -1; }
    std::int64_t readat(std::int64_t offset, char* buffer, std::size_t n) override;

private:
    long readsome(char* buffer, std::size_t n);

    int fd_;
    std::string name_;
    std::function<bool()> stop_;
    std::string head_;           // bytes read ahead by peek, delivered first
    std::size_t headused_ = 0;   // of them delivered
    std::int64_t position_ = 0;  // offset of the next byte to deliver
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
