#include "common/readfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <utility>

namespace pellacot {

ReadFile::ReadFile(const std::string& path) {
    // Non-blocking for the open only: a FIFO would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        missing_ = errno == ENOENT || errno == ENOTDIR;
        error_ = std::strerror(errno);
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error_ = std::strerror(errno);
        ::close(fd);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        notregular_ = true;
        error_ = "not a regular file";
        ::close(fd);
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error_ = std::strerror(errno);
        ::close(fd);
        return;
    }
    fd_ = fd;
    size_ = static_cast<std::int64_t>(st.st_size);
}

ReadFile::ReadFile(ReadFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      error_(std::move(other.error_)),
      missing_(other.missing_),
      notregular_(other.notregular_) {}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
    if (this != &other) {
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
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, n);
        if (got >= 0) return static_cast<long>(got);
        if (errno == EINTR) continue;
        error_ = std::strerror(errno);
        return -1;
    }
}

int ReadFile::release() { return std::exchange(fd_, -1); }

bool ReadFile::close() {
    if (fd_ < 0) return true;
    return ::close(std::exchange(fd_, -1)) == 0;
}

}  // namespace pellacot
