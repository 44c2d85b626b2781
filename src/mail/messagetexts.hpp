#pragma once
// The addresses written in the text parts of one message.
//
// GMime takes the MIME structure apart and decodes the parts. It is given the
// body and only the Content- fields of the header: the address fields are
// read elsewhere, and a GMime message would parse them again (with no bound
// on their groups' nesting, and an object per address). The header fields of
// messages inside the body (message/rfc822 parts), which GMime parses
// whatever we want, are made harmless where they could be harmful: an
// address field nested too deep or a field too long is renamed, one letter
// of its name changed, which leaves the addresses of any text it is part of
// as they are.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pellacot::mail {

// Renames the header fields in a message body that GMime would parse if they
// belonged to an embedded message's header and that are unsafe to give it:
// address fields (From, To, Cc, Bcc, Sender, Reply-To) with more than
// maxcolons colons, and those and Date fields longer than piecebytes. A field
// is a line that starts with its name, then blanks and a colon, with the
// lines that continue it (those starting with a blank). Gives how many.
std::size_t defuseheaderfields(std::span<char> body);

class MessageTexts {
public:
    MessageTexts();
    ~MessageTexts();
    MessageTexts(const MessageTexts&) = delete;
    MessageTexts& operator=(const MessageTexts&) = delete;

    // contentfields: the message's Content- header fields as "Name:value"
    // lines, each ended by LF; body: what follows the header. Appends the
    // addresses of the text parts to found (as written, in their order, the
    // same address possibly more than once). Gives the number of parts left
    // unread because they nest deeper than GMime follows.
    int read(std::string_view contentfields, std::string_view body, std::vector<std::string>& found);

    // Bytes kept between messages.
    std::size_t memoryused() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pellacot::mail
