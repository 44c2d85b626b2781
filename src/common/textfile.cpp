#include "common/textfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace pellacot {

namespace {

bool writeall(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool writeandclose(int fd, std::string_view bytes) {
    if (fd < 0) return false;
    const bool written = writeall(fd, bytes);
    const bool closed = ::close(fd) == 0;
    return written && closed;
}

}  // namespace

std::optional<std::string> readwholefile(const std::string& path, bool uptonul) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        const auto* nul =
            uptonul ? static_cast<const char*>(std::memchr(buffer, '\0', static_cast<std::size_t>(n)))
                    : nullptr;
        text.append(buffer,
                    nul != nullptr ? static_cast<std::size_t>(nul - buffer) : static_cast<std::size_t>(n));
        if (nul != nullptr) break;
    }
    ::close(fd);
    return text;
}

std::vector<std::string> splitlines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string joinlines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += crlf;
    }
    return text;
}

bool writewholefile(const std::string& path, std::string_view bytes) {
    return writeandclose(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666), bytes);
}

FileAppender::~FileAppender() { close(); }

bool FileAppender::open(const std::string& path) {
    close();
    path_ = path;
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        close();
        return false;
    }
    size_ = st.st_size;
    return true;
}

bool FileAppender::append(std::string_view bytes) {
    // One path lookup instead of an open and a close: a file deleted, moved
    // away or made read-only since the last append refuses this one.
    if (fd_ < 0 || ::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) return false;
    if (!writeall(fd_, bytes)) {
        (void)::ftruncate(fd_, static_cast<off_t>(size_));
        return false;
    }
    size_ += static_cast<long long>(bytes.size());
    return true;
}

bool FileAppender::close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

bool appendtofile(const std::string& path, std::string_view bytes) {
    FileAppender appender;
    if (!appender.open(path)) return false;
    const bool written = appender.append(bytes);
    return appender.close() && written;
}

}  // namespace pellacot
