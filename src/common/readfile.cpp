/*
 * Opens a file for reading only when it is a regular file; otherwise it keeps the error text and
 * the missing or not-regular flags. The object owns the descriptor: a move passes it on and leaves
 * -1 behind, release hands it to the caller, and close or the destructor closes it once.
 */
#include "common/readfile.hpp"

#include "platform/files.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

namespace pellacot {

ReadFile::ReadFile(const std::string& path) {
    // Non-blocking for the open only: a FIFO would otherwise wait for a writer.
    const int fd = platform::openfile(path, platform::openread | platform::opennonblock);
    if (fd < 0) {
        missing_ = errno == ENOENT || errno == ENOTDIR;
        error_ = std::strerror(errno);
        return;
    }
    // Every failure after the open closes the descriptor, so fd_ is never left holding it.
    const auto st = platform::statdescriptor(fd);
    if (!st) {
        error_ = std::strerror(errno);
        platform::closefile(fd);
        return;
    }
    if (st->type != platform::FileType::regular) {
        notregular_ = true;
        error_ = "not a regular file";
        platform::closefile(fd);
        return;
    }
    // Blocking is restored so that later reads wait for data instead of returning at once.
    if (!platform::setblocking(fd)) {
        error_ = std::strerror(errno);
        platform::closefile(fd);
        return;
    }
    fd_ = fd;
    size_ = st->size;
}

ReadFile::ReadFile(ReadFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      error_(std::move(other.error_)),
      missing_(other.missing_),
      notregular_(other.notregular_) {}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
    if (this != &other) {
        // The descriptor held before is closed first, or it would stay open once overwritten.
        close();
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        error_ = std::move(other.error_);
        missing_ = other.missing_;
        notregular_ = other.notregular_;
    }
    return *this;
}

ReadFile::~ReadFile() { close(); }

long ReadFile::read(char* buffer, std::size_t n) {
    const long got = platform::readsome(fd_, buffer, n);
    if (got < 0) error_ = std::strerror(errno);
    return got;
}

int ReadFile::release() { return std::exchange(fd_, -1); }

bool ReadFile::close() {
    if (fd_ < 0) return true;
    return platform::closefile(std::exchange(fd_, -1));
}

}  // namespace pellacot
