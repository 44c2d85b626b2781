#pragma once
// The addresses one message names: those of its address headers with their
// display names, its date, and on request the bare addresses of its texts.
//
// GMime parses the address lists, the encoded words and the dates; only the
// header fields this needs are handed to it, so reading a message costs
// little more than finding its header. A reader holds its own parser
// settings and no state shared with other readers: one per thread.

#include "mail/messagesignals.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellacot::mail {

// Where in the message an address was found. An address book entry kept in
// an archive (an Outlook contact) gives its addresses as contact, a
// distribution list its members as member: people the archive's owner keeps,
// whether or not a message ever named them.
enum class Field : std::uint8_t {
    from,
    to,
    cc,
    bcc,
    replyto,
    sender,
    resentfrom,
    resentto,
    resentcc,
    body,
    contact,
    member
};

struct FoundAddress {
    std::string address;  // lower-cased
    std::string written;  // as the message writes it
    std::string name;     // UTF-8 display name; empty when none
    Field field = Field::from;
    bool operator==(const FoundAddress&) const = default;
};

struct MessageAddresses {
    // In their order in the message; an address named in two fields comes
    // twice. Body addresses (no name) come once each, after the headers'.
    std::vector<FoundAddress> addresses;
    // The Date header, in seconds since 1970-01-01 UTC, when readable.
    std::optional<std::int64_t> date;
    // Address fields left unread, in whole or in part: an address with so
    // many colons that its groups could nest deep enough to exhaust the
    // stack of the parser (only a crafted header has nested groups at all).
    int unreadfields = 0;
    // Message parts whose texts were left unread: nested deeper than GMime
    // follows (1024 levels; only a crafted message comes near).
    int unreadparts = 0;
    // How the message was sent (ReaderOptions::marks; else left clear).
    MessageSignals marks;
    // The mail folder the message lies in, as its source names it (see
    // Pulled::folder); reading a message's text leaves it as it is.
    std::string folder;
    void clear() {
        addresses.clear();
        date.reset();
        unreadfields = 0;
        unreadparts = 0;
        marks.clear();
        folder.clear();
    }
    // Bytes held, the strings' included.
    std::size_t memoryused() const;
};

struct ReaderOptions {
    // Also the addresses written in the message's text parts.
    bool bodies = false;
    // Also the header fields that tell automatic and list mail (marks).
    bool marks = false;
};

class MessageReader {
public:
    explicit MessageReader(ReaderOptions options = {});
    ~MessageReader();
    MessageReader(const MessageReader&) = delete;
    MessageReader& operator=(const MessageReader&) = delete;

    // Reads one message (header and body as stored; CR LF, LF or CR line
    // ends) into out, which is cleared first (but for its folder). A NUL
    // byte in a header field counts as a blank. A display name written in 8
    // bits without an encoded word is read as UTF-8 when it is valid UTF-8,
    // else in the charset the message declares (declaredcharset), else as
    // Windows-1252.
    void read(std::string_view message, MessageAddresses& out);

    // Bytes the reader keeps between messages: buffers and the results of
    // recent field values, each bounded whatever the messages hold.
    std::size_t memoryused() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The display name a message gives, tidied: whitespace runs made one space,
// trimmed, invalid UTF-8 repaired (repairutf8); no name when it only repeats the address
// (bare, quoted or in angle brackets).
std::string tidyname(std::string_view name, std::string_view address);

// The name of a field as a header writes it ("Reply-To").
std::string_view fieldname(Field field);

// Prepares GMime once for the whole process; every reader calls it, any
// thread may be first.
void initmime();

}  // namespace pellacot::mail
