#pragma once
// Message sources: the messages of one mailbox, pulled one at a time.
//
// A source never holds more than the message it hands out (and a window of
// the file), so it reads files of any size in flat memory; its progress is
// the bytes consumed of the total. Sources share no state with each other:
// several may run on separate threads.

#include "mail/container.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pellacot::mail {

// How mbox bodies quote lines that start with "From ": mboxrd quotes every
// such line with one more '>' (so ">From " stands for ">From " quoted once
// more), mboxo quotes only "From " itself.
enum class MboxFormat { rd, o };

// No mail has a header this long; a file that seems to (a big file with no
// blank line) would otherwise be held whole in memory for its header.
inline constexpr std::size_t maxheaderbytes = 16 << 20;

struct SourceOptions {
    // A source may stop each message at the end of its header (the blank
    // line included); the caller wants nothing from the body. Saves reading
    // and copying most of each message. A header over maxheaderbytes is cut
    // there and its message counts as damaged.
    bool headersonly = false;
    MboxFormat mboxformat = MboxFormat::rd;
};

struct Pulled {
    enum class Kind { message, end, failure };
    Kind kind = Kind::end;
    // The message text (for Kind::message), valid until the next pull.
    std::string_view text;
    // A deleted message found in the free space of a .dbx file.
    bool recovered = false;
    // Only part of the message could be read.
    bool damaged = false;
    // What went wrong (for Kind::failure).
    std::string error;
};

class MessageSource {
public:
    virtual ~MessageSource() = default;
    // The next message. A failure to read is reported once, with its text;
    // a source of several files (a folder) goes on with the next file when
    // pulled again, a single file ends.
    virtual Pulled next() = 0;
    // Bytes of the container consumed so far and in all, for progress; the
    // consumed count never goes back and reaches the total at the end.
    std::int64_t consumed() const { return consumed_; }
    std::int64_t total() const { return total_; }
    // Messages that could be read only in part, or not at all (a broken
    // chain or index of a .dbx file).
    std::int64_t damaged() const { return damaged_; }

protected:
    void setconsumed(std::int64_t bytes) {
        if (bytes > total_) bytes = total_;
        if (bytes > consumed_) consumed_ = bytes;
    }
    std::int64_t consumed_ = 0;
    std::int64_t total_ = 0;
    std::int64_t damaged_ = 0;
};

struct OpenedSource {
    std::unique_ptr<MessageSource> source;  // null when error is set
    ContainerKind kind = ContainerKind::unknown;
    std::string error;
    bool ok() const { return source != nullptr; }
};

// The messages of what the path names, read as its content says.
OpenedSource opensource(const std::string& path, const SourceOptions& options = {});

// The messages of a container held in memory (standard input, tests); the
// bytes must outlive the source. name stands for them in error texts.
OpenedSource opensource(std::string_view bytes, const SourceOptions& options = {},
                        const std::string& name = "standard input");

}  // namespace pellacot::mail
