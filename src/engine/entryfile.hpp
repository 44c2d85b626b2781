#pragma once
// The output or the excluded file of a run, written entry by entry.

#include "common/textfile.hpp"

#include "platform/files.hpp"

#include <string>
#include <string_view>

namespace pellacot {

// The output or the excluded file: each append on disk at once, or gathered
// into large writes. Gathered bytes only ever hold whole entries, so a file
// whose last write fails (and is cut back) still ends after a whole entry.
// Standard output and the null device are always gathered; a reader that
// went away shows as readergone rather than as a failure.
class EntryFile {
public:
    EntryFile() = default;
    EntryFile(const EntryFile&) = delete;
    EntryFile& operator=(const EntryFile&) = delete;
    ~EntryFile() {
        if (ownsstream_) platform::closefile(stream_);
    }

    bool open(const std::string& path, bool eachentry) {
        eachentry_ = eachentry;
        return appender_.open(path);
    }
    TemporaryFile opentemporary(const std::string& path, bool eachentry) {
        eachentry_ = eachentry;
        return appender_.opentemporary(path);
    }
    void openstandardoutput();
    // The null device at path (-o /dev/null): every byte is taken and none kept.
    bool opennull(const std::string& path);
    bool append(std::string_view bytes) {
        if (eachentry_) return appender_.append(bytes);
        buffer_.append(bytes);
        return buffer_.size() < flushsize || flush();
    }
    bool flush() {
        if (buffer_.empty()) return true;
        const bool written = stream_ >= 0 ? writestream() : appender_.append(buffer_);
        buffer_.clear();
        return written;
    }
    bool close() {
        const bool flushed = flush();
        if (stream_ >= 0) {
            const bool closed = !ownsstream_ || platform::closefile(stream_);
            stream_ = -1;
            ownsstream_ = false;
            return flushed && closed;
        }
        return appender_.close() && flushed;
    }
    bool isopen() const { return stream_ >= 0 || appender_.isopen(); }
    bool readergone() const { return readergone_; }

private:
    bool writestream();

    static constexpr std::size_t flushsize = 1 << 20;
    FileAppender appender_;
    int stream_ = -1;
    bool ownsstream_ = false;  // opened here (the null device), so closed here
    std::string buffer_;
    bool eachentry_ = true;
    bool readergone_ = false;
};

}  // namespace pellacot
