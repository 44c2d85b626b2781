/*
 * Reads a mailbox through one owned file descriptor. open takes the descriptor from a ReadFile and
 * hints sequential reading, and openstandardinput duplicates standard input but refuses a folder.
 * read retries interrupted reads unless the stop test says to stop.
 */
#include "engine/mailboxfile.hpp"

#include "common/readfile.hpp"

#include "platform/files.hpp"

#include <cerrno>

namespace pellacot {

MailboxFile::~MailboxFile() {
    if (fd_ >= 0) platform::closefile(fd_);
}

bool MailboxFile::open(const std::string& path) {
    // Reopening closes the previous descriptor first, without reporting that close's status.
    if (fd_ >= 0) close();
    ReadFile file(path);
    if (!file.isopen()) return false;
    fd_ = file.release();
    platform::readingsequentially(fd_);
    return true;
}

bool MailboxFile::openstandardinput() {
    if (fd_ >= 0) close();
    fd_ = platform::duplicate(platform::standardinput);
    // A failed duplicate or stat, or a folder on standard input, leaves the object closed.
    const auto st = fd_ >= 0 ? platform::statdescriptor(fd_) : std::nullopt;
    if (!st || st->type == platform::FileType::folder) {
        close();
        return false;
    }
    return true;
}

std::optional<std::int64_t> MailboxFile::size() const {
    const auto st = fd_ >= 0 ? platform::statdescriptor(fd_) : std::nullopt;
    if (!st) return std::nullopt;
    if (st->type != platform::FileType::regular) return -1;
    return st->size;
}

long MailboxFile::read(char* buffer, std::size_t size) {
    for (;;) {
        const long n = platform::readonce(fd_, buffer, size);
        // An EINTR read is retried, but a stop test returning true turns it into 0, the end.
        if (n < 0 && errno == EINTR) {
            if (stop_ && stop_()) return 0;
            continue;
        }
        return n;
    }
}

bool MailboxFile::close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    // fd_ is cleared before closing, so a failed close is reported once and the destructor never
    // closes it again.
    fd_ = -1;
    return platform::closefile(fd);
}

}  // namespace pellacot
