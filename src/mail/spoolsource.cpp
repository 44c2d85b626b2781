/*
 * Turns a stream holding a .dbx folder into a file that can be read at any offset, then forwards
 * every pull to a DbxSource over that file. The first next() copies the whole stream into an
 * anonymous temporary file in 1 MiB reads, reporting progress through setconsumed; later calls
 * only forward. A failed copy ends the source: its error is returned once, and every later next()
 * returns an empty Pulled.
 */
#include "mail/spoolsource.hpp"

#include "mail/dbxsource.hpp"

#include "platform/files.hpp"

#include <cerrno>
#include <cstring>
#include <vector>

namespace pellacot::mail {

namespace {

bool writeall(int fd, const char* data, std::size_t n) {
    return platform::writesome(fd, std::string_view(data, n)) == n;
}

}  // namespace

std::string temporaryfolder() { return platform::temporaryfolder(); }

SpooledDbxSource::SpooledDbxSource(std::unique_ptr<StreamBytes> stream, const SourceOptions& options,
                                   std::string name)
    : stream_(std::move(stream)), options_(options), name_(std::move(name)) {
    // A negative total marks the size as not yet known until the copy ends.
    total_ = -1;
}

bool SpooledDbxSource::spool(std::string& error) {
    const std::string folder = temporaryfolder();
    const platform::AnonymousFile spool = platform::openanonymous(folder, "pellacot-dbx");
    // removefailed tells a file that was made but could not lose its name, reported by path, from
    // one never made.
    if (spool.fd < 0) {
        error = spool.removefailed
                    ? "cannot remove the temporary file " + spool.path + ": " + std::strerror(errno)
                    : "cannot make a temporary file in " + folder + " to read " + name_ + ": " +
                          std::strerror(errno);
        return false;
    }
    const int fd = spool.fd;
    std::vector<char> buffer(1 << 20);
    std::int64_t copied = 0;
    for (;;) {
        // Reads in sequence by passing the running count as the offset.
        const std::int64_t got = stream_->readat(copied, buffer.data(), buffer.size());
        if (got < 0) {
            stopped_ = stream_->stopped();
            error = stream_->error();
            platform::closefile(fd);
            return false;
        }
        if (got == 0) break;
        // The test comes before the write, so at most mostbytes (exactly 4 GiB) reach the file.
        if (copied + got > mostbytes) {
            error = name_ + " holds more than a .dbx mail folder can (4 GiB).";
            platform::closefile(fd);
            return false;
        }
        if (!writeall(fd, buffer.data(), static_cast<std::size_t>(got))) {
            error = "cannot write the copy of " + name_ + " to a temporary file in " + folder + ": " +
                    std::strerror(errno);
            platform::closefile(fd);
            return false;
        }
        copied += got;
        setconsumed(copied);
    }
    stream_.reset();
    std::string why;
    // From here the descriptor goes to FileBytes, and this failure path does not call closefile.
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
            // After a failed copy the total becomes the bytes consumed so far, so it is known from
            // then on.
            if (total_ < 0) total_ = consumed_;
            return Pulled::failure(std::move(error));
        }
    }
    Pulled p = dbx_->next();
    // damaged_ is refreshed after each pull, so it follows what the inner reader has found so far.
    damaged_ = dbx_->damaged();
    if (p.kind == Pulled::Kind::end) done_ = true;
    return p;
}

}  // namespace pellacot::mail
