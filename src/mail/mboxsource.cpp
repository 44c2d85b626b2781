#include "mail/mboxsource.hpp"

#include "mail/headerfields.hpp"

#include "platform/bytes.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

namespace pellacot::mail {

namespace {

constexpr std::size_t chunk = 1 << 20;
constexpr std::string_view fromline = "From ";
constexpr std::string_view separator = "\nFrom ";

// Thunderbird's status fields: the message was deleted and waits for the
// folder to be compacted (X-Mozilla-Status), or deleted on the IMAP server
// (X-Mozilla-Status2). Values are hexadecimal.
constexpr unsigned long mozillaexpunged = 0x0008;
constexpr unsigned long mozillaimapdeleted = 0x00200000;
// Apple Mail's flags in an .emlx file's property list: bit 1, deleted.
constexpr unsigned long long applemaildeleted = 1ull << 1;
// The property list is a few hundred bytes; no more is read of it.
constexpr std::size_t plistmost = 64 << 10;
// An .emlx file's length line: a number and the blanks that pad it.
constexpr std::size_t lengthlinemost = 64;

std::optional<unsigned long long> number(std::string_view text, int base) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    unsigned long long value = 0;
    std::size_t digits = 0;
    for (const char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            d = (c | 0x20) - 'a' + 10;
        else
            break;
        if (++digits > 16) return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    if (digits == 0) return std::nullopt;
    return value;
}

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
    const std::size_t from = end_;
    end_ += static_cast<std::size_t>(usable);
    normalize(from);
    return true;
}

// Reads the lone CRs of a classic Mac OS file as the line ends they are, so
// that everything after (the "From " lines, the end of a header, the blank
// line before the next message) reads as in any other file. Whether the
// file is one is judged by the end of its first line.
void MboxSource::normalize(std::size_t from) {
    char* const data = buffer_.data();
    if (!crdecided_) {
        crdecided_ = true;
        for (std::size_t i = begin_; i < end_; ++i) {
            if (data[i] == '\n') break;
            if (data[i] == '\r') {
                crlines_ = i + 1 >= end_ || data[i + 1] != '\n';
                break;
            }
        }
        from = begin_;
    }
    if (!crlines_) return;
    char* const end = data + end_;
    for (char* p = data + from; p < end; ++p) {
        p = static_cast<char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
        if (p == nullptr) break;
        if (p + 1 == end || p[1] != '\n') *p = '\n';
    }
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

Pulled MboxSource::single() {
    for (;;) {
        keep(begin_, end_);
        begin_ = end_;
        if (!message_.collecting || !refill()) break;
    }
    if (failed_) return failure();
    finish();
    return delivered();
}

// The message is as long as the first line says; a file that ends before
// it does holds it in part. Its flags follow it, in the property list.
Pulled MboxSource::emlx() {
    while (end_ - begin_ < lengthlinemost && !eof_ && !failed_)
        if (!refill()) break;
    if (failed_) return failure();
    const std::string_view head(buffer_.data() + begin_, std::min(end_ - begin_, lengthlinemost));
    const std::size_t lineend = head.find('\n');
    const auto length = number(head.substr(0, lineend), 10);
    if (lineend == std::string_view::npos || !length) {
        // No length: not the file detection took it for. Read as it stands.
        return single();
    }
    begin_ += lineend + 1;
    const std::int64_t start = bufferoffset_ + static_cast<std::int64_t>(begin_);
    std::uint64_t remaining = *length;
    for (;;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(end_ - begin_, remaining));
        keep(begin_, begin_ + n);
        begin_ += n;
        remaining -= n;
        if (remaining == 0 || !message_.collecting || !refill()) break;
    }
    if (failed_) return failure();
    // Only part of the message is here when the file ends first.
    const bool partial = total_ >= 0 ? start + static_cast<std::int64_t>(*length) > total_
                                     : remaining > 0 && message_.collecting;
    const bool deleted = !partial && deletedbyapplemail(start + static_cast<std::int64_t>(*length));
    if (failed_) return failure();
    finish();
    Pulled result = delivered();
    result.recovered = deleted;
    if (partial && !result.damaged) {
        result.damaged = true;
        ++damaged_;
    }
    return result;
}

// The flags of the property list after the message at plist; a stream,
// which cannot go back to them, is taken as not deleted.
bool MboxSource::deletedbyapplemail(std::int64_t plist) {
    if (total_ < 0 || plist >= total_) return false;
    std::string tail(static_cast<std::size_t>(std::min<std::int64_t>(total_ - plist, plistmost)), '\0');
    const std::int64_t got = file_->readat(plist, tail.data(), tail.size());
    if (got < 0) {
        failed_ = true;
        return false;
    }
    tail.resize(static_cast<std::size_t>(got));
    const std::size_t key = tail.find("<key>flags</key>");
    if (key == std::string::npos) return false;
    const std::size_t value = tail.find("<integer>", key);
    if (value == std::string::npos) return false;
    const auto flags = number(std::string_view(tail).substr(value + 9), 10);
    return flags && (*flags & applemaildeleted) != 0;
}

// Whether Thunderbird marked the message in message_.text deleted; the first
// message tells whether the file is Thunderbird's at all.
bool MboxSource::deletedbymozilla() {
    const bool first = firstmessage_;
    firstmessage_ = false;
    if (!first && !mozilla_) return false;
    bool deleted = false;
    HeaderFields fields(message_.text);
    while (fields.next()) {
        const std::string_view name = fields.name();
        if (name.size() < 16 || (name[0] | 0x20) != 'x') continue;
        if (equalsfieldname(name, "X-Mozilla-Status")) {
            mozilla_ = true;
            const auto flags = number(fields.value(), 16);
            if (flags && (*flags & mozillaexpunged) != 0) deleted = true;
        } else if (equalsfieldname(name, "X-Mozilla-Status2")) {
            const auto flags = number(fields.value(), 16);
            if (flags && (*flags & mozillaimapdeleted) != 0) deleted = true;
        }
    }
    // Thunderbird quotes only "From " itself in the bodies it writes.
    if (first && mozilla_) options_.mboxformat = MboxFormat::o;
    return deleted;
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

    if (layout_ == Layout::single) return single();
    if (layout_ == Layout::emlx) return emlx();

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
            platform::findbytes(buffer_.data() + begin_, end_ - begin_, separator.data(), separator.size()));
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
            platform::findbytes(buffer_.data() + begin_, end_ - begin_, separator.data(), separator.size()));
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
    const bool deleted = deletedbymozilla();
    unquote();
    setconsumed(bufferoffset_ + static_cast<std::int64_t>(begin_));
    result = delivered();
    result.recovered = deleted;
    return result;
}

}  // namespace pellacot::mail
