#include "engine/mailboxfile.hpp"

#include "common/readfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace pellacot {

MailboxFile::~MailboxFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool MailboxFile::open(const std::string& path) {
    if (fd_ >= 0) close();
    ReadFile file(path);
    if (!file.isopen()) return false;
    fd_ = file.release();
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return true;
}

bool MailboxFile::openstandardinput() {
    if (fd_ >= 0) close();
    fd_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        close();
        return false;
    }
    return true;
}

std::optional<std::int64_t> MailboxFile::size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

long MailboxFile::read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n < 0 && errno == EINTR) {
            if (stop_ && stop_()) return 0;
            continue;
        }
        return static_cast<long>(n);
    }
}

bool MailboxFile::close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

}  // namespace pellacot
