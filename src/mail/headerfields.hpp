#pragma once
// The field structure of a message header (RFC 5322 section 2.2): where the
// header ends and which fields it holds, with folded lines unfolded. The
// values themselves (address lists, encoded words, dates) are GMime's job.

#include <cstddef>
#include <string>
#include <string_view>

namespace pellacot::mail {

// The length of the header block including the blank line that ends it, or
// npos while that line has not been seen. Scanning resumes where the last
// call stopped: pass the same `resume` (0 at first) as the text grows.
std::size_t findheaderend(std::string_view text, std::size_t& resume);

// Steps through the header fields of a message. Lines end at LF or CR LF.
// A line that is neither a field nor the continuation of one (an mbox
// "From " line, garbage) is skipped; the header ends at the first blank line.
class HeaderFields {
public:
    explicit HeaderFields(std::string_view message = {});
    // Starts over on another message, keeping the buffer values are
    // unfolded in: a reader of many messages allocates it once (unless a
    // huge value made it large).
    void restart(std::string_view message);
    // Bytes held by that buffer.
    std::size_t memoryused() const { return value_.capacity(); }
    // The next field; false at the end of the header.
    bool next();
    // Its name as written, without the colon and blanks before it.
    std::string_view name() const { return name_; }
    // Its value, unfolded: line ends removed, the blanks that follow kept.
    // Valid until the next call of next().
    const std::string& value();
    // Where the body starts (the header's length, blank line included).
    std::size_t bodystart() const { return bodystart_; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::string_view name_;
    std::string_view raw_;  // the value with its folds
    std::string value_;
    bool unfolded_ = false;
    std::size_t bodystart_ = 0;
    bool ended_ = false;
};

bool equalsfieldname(std::string_view a, std::string_view b);

}  // namespace pellacot::mail
