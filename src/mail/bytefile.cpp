#include "mail/bytefile.hpp"

#include "common/readfile.hpp"

#include "platform/files.hpp"
#include "platform/mapping.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pellacot::mail {

namespace {

// Milliseconds a stream is waited for before the stop test comes again.
constexpr int stopwait = 100;
// Bytes a window reads after a jump away from what it holds.
constexpr std::size_t jumpwindow = 4 << 10;
// A mapped file's pages are given back once looks went into this many
// stretches of it since the last time, so that the process holds no more of
// the file than that at a time. A stretch is as much as the system may map
// at one look: it keeps large files in its cache in pieces this large.
constexpr int stretchbits = 21;
constexpr std::size_t mappedstretches = 4;

}  // namespace

FileBytes::FileBytes(int fd, std::int64_t size, std::string path)
    : fd_(fd), size_(size), path_(std::move(path)) {}

FileBytes::~FileBytes() {
    mapped_.reset();
    platform::closefile(fd_);
}

void FileBytes::preferdirect() {
    if (!mapped_) mapped_ = platform::MappedFile::map(fd_, size_);
}

const char* FileBytes::direct() const { return mapped_ ? mapped_->data() : nullptr; }

bool FileBytes::looking(std::int64_t offset, std::size_t n) {
    if (!mapped_) return true;
    if (mapped_->shrank()) {
        error_ = "cannot read " + path_ + ": the file was made shorter while it was read";
        return false;
    }
    if (n == 0) return true;
    const auto first = static_cast<std::size_t>(offset >> stretchbits);
    const auto last = static_cast<std::size_t>((offset + static_cast<std::int64_t>(n) - 1) >> stretchbits);
    // Most looks are at the stretch the last one was in.
    if (first == last && first == laststretch_ && lookedcount_ > 0) return true;
    laststretch_ = last;
    if (looked_.empty()) looked_.assign(static_cast<std::size_t>(size_ >> stretchbits) + 1, false);
    for (std::size_t i = first; i <= last && i < looked_.size(); ++i) {
        if (looked_[i]) continue;
        if (lookedcount_ == mappedstretches) {
            mapped_->release();
            std::fill(looked_.begin(), looked_.end(), false);
            lookedcount_ = 0;
        }
        looked_[i] = true;
        ++lookedcount_;
    }
    return true;
}

std::unique_ptr<FileBytes> FileBytes::open(const std::string& path, std::string& why) {
    // A pipe or a device might never end and cannot be read at offsets.
    ReadFile file(path);
    if (!file.isopen()) {
        why = file.error();
        return nullptr;
    }
    const std::int64_t size = file.size();
    return std::unique_ptr<FileBytes>(new FileBytes(file.release(), size, path));
}

std::unique_ptr<FileBytes> FileBytes::adopt(int fd, const std::string& name, std::string& why) {
    const auto st = platform::statdescriptor(fd);
    if (!st || st->type != platform::FileType::regular) {
        why = st ? "not a regular file" : std::strerror(errno);
        platform::closefile(fd);
        return nullptr;
    }
    return std::unique_ptr<FileBytes>(new FileBytes(fd, st->size, name));
}

std::int64_t FileBytes::readat(std::int64_t offset, char* buffer, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const long got =
            platform::readat(fd_, buffer + done, n - done, offset + static_cast<std::int64_t>(done));
        if (got < 0) {
            error_ = "cannot read " + path_ + ": " + std::strerror(errno);
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

StreamBytes::StreamBytes(int fd, std::string name, std::function<bool()> stop)
    : fd_(fd), name_(std::move(name)), stop_(std::move(stop)) {}

StreamBytes::~StreamBytes() {
    if (fd_ >= 0) platform::closefile(fd_);
}

// One read of the descriptor: the count, 0 at the end, -1 on a failure or a stop.
long StreamBytes::readsome(char* buffer, std::size_t n) {
    for (;;) {
        if (stop_ && stop_()) {
            stopped_ = true;
            error_ = "the reading of " + name_ + " was stopped";
            return -1;
        }
        // The bytes are awaited in short waits: a signal meant to stop the
        // run may reach another thread of the process and leave a read here
        // blocked for good.
        if (stop_) {
            const int polled = platform::waitreadable(fd_, stopwait);
            if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
        }
        const long got = platform::readonce(fd_, buffer, n);
        if (got >= 0) return got;
        if (errno == EINTR) continue;  // a signal: the stop test comes first
        error_ = "cannot read " + name_ + ": " + std::strerror(errno);
        return -1;
    }
}

bool StreamBytes::peek(std::size_t n, const std::function<bool(std::string_view)>& ready) {
    char buffer[4096];
    while (head_.size() < n && !(ready && ready(head_))) {
        const long got = readsome(buffer, std::min(sizeof buffer, n - head_.size()));
        if (got < 0) return false;
        if (got == 0) break;
        head_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

std::int64_t StreamBytes::readat(std::int64_t offset, char* buffer, std::size_t n) {
    if (offset != position_) {
        error_ = "cannot read " + name_ + " out of order";
        return -1;
    }
    if (n == 0) return 0;
    if (headused_ < head_.size()) {
        const std::size_t count = std::min(n, head_.size() - headused_);
        std::memcpy(buffer, head_.data() + headused_, count);
        headused_ += count;
        position_ += static_cast<std::int64_t>(count);
        return static_cast<std::int64_t>(count);
    }
    const long got = readsome(buffer, n);
    if (got > 0) position_ += got;
    return got;
}

std::int64_t MemoryBytes::readat(std::int64_t offset, char* buffer, std::size_t n) {
    if (offset < 0 || offset >= size()) return 0;
    const std::size_t count = std::min(n, bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes_.data() + offset, count);
    return static_cast<std::int64_t>(count);
}

const char* Window::view(std::int64_t offset, std::size_t n) {
    status_ = Status::ok;
    const std::int64_t size = file_.size();
    if (offset < 0 || offset > size || static_cast<std::int64_t>(n) > size - offset) {
        status_ = Status::pastend;
        return nullptr;
    }
    if (const char* all = file_.direct()) {
        if (!file_.looking(offset, n)) {
            status_ = Status::failed;
            return nullptr;
        }
        return all + offset;
    }
    if (offset >= start_ &&
        offset + static_cast<std::int64_t>(n) <= start_ + static_cast<std::int64_t>(length_))
        return buffer_.data() + (offset - start_);
    // Far ahead reading pays when the reads go on where the last ended; a
    // reader that jumps about (a damaged or crafted file's chains) gets a
    // short window, or each jump would cost a whole one.
    const bool onward = offset >= start_ && offset <= start_ + static_cast<std::int64_t>(length_);
    const std::size_t want = std::max(n, onward ? capacity_ : std::min(capacity_, jumpwindow));
    if (buffer_.size() < want) buffer_.resize(want);
    const std::int64_t got = file_.readat(offset, buffer_.data(), want);
    if (got < 0) {
        length_ = 0;
        status_ = Status::failed;
        return nullptr;
    }
    start_ = offset;
    length_ = static_cast<std::size_t>(got);
    // The file shrank since it was opened: what is gone lies past its end.
    if (length_ < n) {
        status_ = Status::pastend;
        return nullptr;
    }
    return buffer_.data();
}

}  // namespace pellacot::mail
