#include "mail/spoolsource.hpp"

#include "mail/dbxsource.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <vector>

namespace pellacot::mail {

namespace {

bool writeall(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t put = ::write(fd, data, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

std::string temporaryfolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

SpooledDbxSource::SpooledDbxSource(std::unique_ptr<StreamBytes> stream, const SourceOptions& options,
                                   std::string name)
    : stream_(std::move(stream)), options_(options), name_(std::move(name)) {
    total_ = -1;
}

bool SpooledDbxSource::spool(std::string& error) {
    const std::string folder = temporaryfolder();
    std::string pattern = folder + "/pellacot-dbx-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error =
            "cannot make a temporary file in " + folder + " to read " + name_ + ": " + std::strerror(errno);
        return false;
    }
    // Nameless from here on: nothing is left behind, whatever happens next.
    if (::unlink(pattern.c_str()) != 0) {
        error = "cannot remove the temporary file " + pattern + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(pattern.c_str());
        return false;
    }
    std::vector<char> buffer(1 << 20);
    std::int64_t copied = 0;
    for (;;) {
        const std::int64_t got = stream_->readat(copied, buffer.data(), buffer.size());
        if (got < 0) {
            stopped_ = stream_->stopped();
            error = stream_->error();
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        if (copied + got > mostbytes) {
            error = name_ + " holds more than a .dbx mail folder can (4 GiB).";
            ::close(fd);
            return false;
        }
        if (!writeall(fd, buffer.data(), static_cast<std::size_t>(got))) {
            error = "cannot write the copy of " + name_ + " to a temporary file in " + folder + ": " +
                    std::strerror(errno);
            ::close(fd);
            return false;
        }
        copied += got;
        setconsumed(copied);
    }
    stream_.reset();
    std::string why;
    std::unique_ptr<FileBytes> file = FileBytes::adopt(fd, name_, why);
    if (!file) {
        error = "cannot read the copy of " + name_ + ": " + why;
        return false;
    }
    total_ = copied;
    setconsumed(total_);
    dbx_ = std::make_unique<DbxSource>(std::move(file), options_, name_);
    return true;
}

Pulled SpooledDbxSource::next() {
    if (done_) return {};
    if (!dbx_) {
        std::string error;
        if (!spool(error)) {
            done_ = true;
            if (total_ < 0) total_ = consumed_;
            return Pulled::failure(std::move(error));
        }
    }
    Pulled p = dbx_->next();
    damaged_ = dbx_->damaged();
    if (p.kind == Pulled::Kind::end) done_ = true;
    return p;
}

}  // namespace pellacot::mail
