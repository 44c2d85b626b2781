#pragma once
// Message sources: the messages of one mailbox, pulled one at a time.
//
// A source never holds more than the message it hands out (and a window of
// the file), so it reads files of any size in flat memory; its progress is
// the bytes consumed of the total. Sources share no state with each other:
// several may run on separate threads.

#include "mail/container.hpp"
#include "mail/messagereader.hpp"

#include <cstdint>
#include <functional>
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
// Nor is a message this long but for its attachments, whose addresses, if
// any, are of no use: a bigger one (or a stream that never ends its one
// message) is cut here rather than held whole.
inline constexpr std::size_t maxmessagebytes = 64 << 20;

// A message cut short (a header over maxheaderbytes, a message over
// SourceOptions::messagebytes) ends at the last line end before the limit,
// so that no address is cut in two; the rest of it is skipped unread, and it
// counts as damaged.
struct SourceOptions {
    // A source may stop each message at the end of its header (the blank
    // line included); the caller wants nothing from the body. Saves reading
    // and copying most of each message.
    bool headersonly = false;
    MboxFormat mboxformat = MboxFormat::rd;
    // The most of a message a source holds.
    std::size_t messagebytes = maxmessagebytes;
    // Polled while a stream is read (standard input): true stops the
    // reading, and the source reports a failure that says so (stopped()).
    // It runs on whichever thread pulls the messages.
    std::function<bool()> stop;
};

struct Pulled {
    enum class Kind { message, end, failure };
    Kind kind = Kind::end;
    // The message text (for Kind::message), valid until the next pull. For
    // an item of an Outlook archive, the transport headers it kept (maybe
    // none).
    std::string_view text;
    // The addresses, when the source read them itself (an Outlook item's
    // properties name them better than any text made from them would):
    // then they are the message's, and the text is not read for them.
    // Valid until the next pull.
    const MessageAddresses* parsed = nullptr;
    // The mail folder the message lies in, as the mail program names it
    // ("Sent Items", "Inbox/Lists"), folders below folders joined by '/';
    // empty where the container names none. Valid until the next pull.
    std::string_view folder;
    // A deleted message that is still in the file: found in the free space
    // of a .dbx file, recovered from an Outlook archive, or kept in an mbox
    // by a mail program that marks messages deleted before it compacts.
    bool recovered = false;
    // Only part of the message could be read.
    bool damaged = false;
    // What went wrong (for Kind::failure).
    std::string error;

    // A failure with its text.
    static Pulled failure(std::string error) {
        Pulled p;
        p.kind = Kind::failure;
        p.error = std::move(error);
        return p;
    }
};

// The text of the message a source is reading, gathered a piece at a time:
// with headersonly up to the end of its header (maxheaderbytes at most), in
// any case up to options.messagebytes.
struct MessageText {
    std::string text;
    bool collecting = true;  // false once the text is done and the rest of the message is skipped
    bool cut = false;        // the text was cut short
    std::size_t resume = 0;  // where the search for the end of the header goes on

    // Empties it for the next message.
    void begin() {
        text.clear();
        collecting = true;
        cut = false;
        resume = 0;
    }
    // Adds a piece of the message unless the text is done already.
    void add(std::string_view piece, const SourceOptions& options);
};

class MessageSource {
public:
    virtual ~MessageSource() = default;
    // The next message. A failure to read is reported once, with its text;
    // a source of several files (a folder) goes on with the next file when
    // pulled again, a single file ends.
    virtual Pulled next() = 0;
    // Bytes of the container consumed so far and in all, for progress; the
    // consumed count never goes back and reaches the total at the end. The
    // total of a stream is -1 until its end, when it is what was read.
    std::int64_t consumed() const { return consumed_; }
    std::int64_t total() const { return total_; }
    // Messages delivered that could be read only in part (cut, a broken
    // chain of a .dbx file) or came back only from a damaged file's free
    // space: each counts once, so never more than were delivered.
    std::int64_t damaged() const { return damaged_; }
    // Files of a folder that were no mail file and so passed over.
    std::int64_t skippedfiles() const { return skipped_; }
    // A stream's reading was stopped (SourceOptions::stop): the failure
    // reported is no fault of the input.
    bool stopped() const { return stopped_; }
    // Addressees of the messages delivered that were left out for want of
    // an address to write: Outlook knew them only by an Exchange name.
    std::int64_t unresolved() const { return unresolved_; }

protected:
    void setconsumed(std::int64_t bytes) {
        if (total_ >= 0 && bytes > total_) bytes = total_;
        if (bytes > consumed_) consumed_ = bytes;
    }
    std::int64_t consumed_ = 0;
    std::int64_t total_ = 0;
    std::int64_t damaged_ = 0;
    std::int64_t skipped_ = 0;
    std::int64_t unresolved_ = 0;
    bool stopped_ = false;
};

struct OpenedSource {
    std::unique_ptr<MessageSource> source;  // null when error is set
    ContainerKind kind = ContainerKind::unknown;
    std::string error;
    bool stopped = false;  // options.stop ended the opening: no fault of the input
    // A compound file that holds no Outlook message (a Word document, say):
    // a folder of message files passes it over as it does any other file.
    bool notmail = false;
    bool ok() const { return source != nullptr; }
};

// The messages of what the path names, read as its content says.
OpenedSource opensource(const std::string& path, const SourceOptions& options = {});

// The messages of a container held in memory (tests); the bytes must outlive
// the source. name stands for them in error texts.
OpenedSource opensource(std::string_view bytes, const SourceOptions& options = {},
                        const std::string& name = "standard input");

// The messages that come through a descriptor (standard input), which the
// source reads from a duplicate of its own. A regular file is read as a file,
// all of it.
// Anything else (a pipe, a terminal) is read once, in order and in flat
// memory: its kind is judged from its first bytes, an mbox or a message is
// read as it comes, and a .dbx mail folder, whose index needs random access,
// is first copied to a temporary file in $TMPDIR (or /tmp) that has no name
// from the moment it exists. options.stop is polled while the bytes are
// awaited; opened.stopped tells when it ended the opening.
OpenedSource openstream(int fd, const SourceOptions& options, const std::string& name = "standard input");

}  // namespace pellacot::mail
