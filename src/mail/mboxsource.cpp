#include "mail/mboxsource.hpp"

#include "mail/headerfields.hpp"

#include <algorithm>
#include <cstring>

namespace pellacot::mail {

namespace {

constexpr std::size_t chunk = 1 << 20;
constexpr std::string_view fromline = "From ";
constexpr std::string_view separator = "\nFrom ";

}  // namespace

MboxSource::MboxSource(std::unique_ptr<ByteFile> file, const SourceOptions& options, Layout layout)
    : file_(std::move(file)), options_(options), layout_(layout) {
    total_ = file_->size();
    buffer_.resize(chunk);
}

// Moves the unread bytes to the front and reads more after them.
bool MboxSource::refill() {
    if (eof_ || failed_) return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        bufferoffset_ += static_cast<std::int64_t>(begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    const std::int64_t at = bufferoffset_ + static_cast<std::int64_t>(end_);
    const std::int64_t got = file_->readat(at, buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0) {
        failed_ = true;
        return false;
    }
    // The size taken at opening is the end, even when the file grew since;
    // a stream ends when it ends.
    std::int64_t usable = got;
    if (total_ >= 0 && at + usable > total_) usable = std::max<std::int64_t>(0, total_ - at);
    if (usable == 0) {
        eof_ = true;
        return false;
    }
    end_ += static_cast<std::size_t>(usable);
    return true;
}

// The message text gets buffer_[from, to) unless it is complete (its header
// when only that is wanted) or cut short.
void MboxSource::keep(std::size_t from, std::size_t to) {
    if (from >= to) return;
    messagebytes_ += to - from;
    message_.add(std::string_view(buffer_.data() + from, to - from), options_);
}

// The end of the source: a stream's total is now known.
void MboxSource::finish() {
    done_ = true;
    if (total_ < 0) total_ = bufferoffset_ + static_cast<std::int64_t>(end_);
    setconsumed(total_);
}

Pulled MboxSource::failure() {
    done_ = true;
    stopped_ = file_->stopped();
    return Pulled::failure(file_->error());
}

// The message read, as the pull's result.
Pulled MboxSource::delivered() {
    Pulled result;
    result.kind = Pulled::Kind::message;
    result.text = message_.text;
    result.damaged = message_.cut;
    if (message_.cut) ++damaged_;
    return result;
}

// Consumes the line at begin_ (the "From " line), however long it is.
bool MboxSource::skipline() {
    for (;;) {
        const void* nl = std::memchr(buffer_.data() + begin_, '\n', end_ - begin_);
        if (nl != nullptr) {
            begin_ = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.data()) + 1;
            atlinestart_ = true;
            return true;
        }
        begin_ = end_;
        if (!refill()) return false;
    }
}

// Undoes the quoting of body lines that start with "From ": mboxrd took
// every ">*From " line one '>' deeper, mboxo only "From " itself.
void MboxSource::unquote() {
    std::string& text = message_.text;
    std::size_t write = 0;
    bool changed = false;
    const std::size_t n = text.size();
    std::size_t read = 0;
    while (read < n) {
        // read is at a line start here
        std::size_t depth = 0;
        while (read + depth < n && text[read + depth] == '>') ++depth;
        const bool quoted = depth > 0 && (options_.mboxformat == MboxFormat::rd || depth == 1) &&
                            text.compare(read + depth, fromline.size(), fromline) == 0;
        if (quoted) {
            ++read;  // drop one '>'
            changed = true;
        }
        const std::size_t nl = text.find('\n', read);
        const std::size_t lineend = nl == std::string::npos ? n : nl + 1;
        if (changed && write != read) std::memmove(text.data() + write, text.data() + read, lineend - read);
        write += lineend - read;
        read = lineend;
    }
    if (changed) text.resize(write);
}

Pulled MboxSource::next() {
    Pulled result;
    if (done_) {
        if (!failed_) finish();
        return result;
    }
    if (!started_) {
        started_ = true;
        refill();
    }
    message_.begin();
    messagebytes_ = 0;

    if (layout_ == Layout::single) {
        for (;;) {
            keep(begin_, end_);
            begin_ = end_;
            if (!message_.collecting || !refill()) break;
        }
        if (failed_) return failure();
        finish();
        return delivered();
    }

    // Find the next "From " line: the first one in a well-formed mbox; text
    // before it is no message.
    for (;;) {
        if (end_ - begin_ < fromline.size() && !eof_ && !failed_) {
            if (refill()) continue;
        }
        if (atlinestart_ && end_ - begin_ >= fromline.size() &&
            std::memcmp(buffer_.data() + begin_, fromline.data(), fromline.size()) == 0)
            break;
        const char* hit = static_cast<const char*>(
            memmem(buffer_.data() + begin_, end_ - begin_, separator.data(), separator.size()));
        if (hit != nullptr) {
            begin_ = static_cast<std::size_t>(hit - buffer_.data()) + 1;
            atlinestart_ = true;
            break;
        }
        if (eof_ || failed_) {
            begin_ = end_;
            break;
        }
        const std::size_t keepfrom = end_ - std::min(end_ - begin_, separator.size() - 1);
        if (keepfrom > begin_) atlinestart_ = buffer_[keepfrom - 1] == '\n';
        begin_ = keepfrom;
        if (!refill()) continue;
    }
    if (failed_) return failure();
    if (begin_ >= end_ && eof_) {
        finish();
        return result;
    }
    if (!skipline()) {
        // A "From " line at the very end: an empty message, nothing to read.
        if (failed_) return failure();
        finish();
        return result;
    }

    // The message runs to the next "From " line or the end of the file.
    for (;;) {
        if (atlinestart_ && end_ - begin_ >= fromline.size() &&
            std::memcmp(buffer_.data() + begin_, fromline.data(), fromline.size()) == 0)
            break;
        const char* hit = static_cast<const char*>(
            memmem(buffer_.data() + begin_, end_ - begin_, separator.data(), separator.size()));
        if (hit != nullptr) {
            const std::size_t at = static_cast<std::size_t>(hit - buffer_.data()) + 1;
            keep(begin_, at);
            begin_ = at;
            atlinestart_ = true;
            break;
        }
        if (eof_ || failed_) {
            keep(begin_, end_);
            begin_ = end_;
            break;
        }
        // The last bytes might start a separator that the next read completes.
        const std::size_t safe = end_ - std::min(end_ - begin_, separator.size() - 1);
        if (safe > begin_) {
            keep(begin_, safe);
            atlinestart_ = buffer_[safe - 1] == '\n';
            begin_ = safe;
        }
        if (!refill() && !eof_) break;
    }
    if (failed_) return failure();
    if (std::string& text = message_.text; text.size() == messagebytes_) {
        // The blank line before the next "From " line separates, it is not
        // text (nor the end of a header, when the message has no body).
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0)
            text.pop_back();
        else if (text.size() >= 4 && text.compare(text.size() - 4, 4, "\r\n\r\n") == 0)
            text.resize(text.size() - 2);
    }
    unquote();
    setconsumed(bufferoffset_ + static_cast<std::int64_t>(begin_));
    return delivered();
}

}  // namespace pellacot::mail
