#include "mail/headerfields.hpp"
#include "mail/source.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace pellacot::mail {
namespace {

struct HeaderEndCase {
    std::string message;
    std::size_t piece;  // added this many bytes at a time
};

// The end of the header a text remembers is where a search through the
// whole text finds it, however the pieces cut the message (a blank line's
// CR LF split between two blocks included), bodies or not; and nothing
// while the header has not ended.
TEST(MessageText, RemembersWhereItsHeaderEnds) {
    const std::string crlf = "From: a@example.com\r\nTo: b@example.com\r\n\r\nbody\r\nline\r\n";
    const std::string lf = "From: a@example.com\nTo: b@example.com\n\nbody\n";
    const HeaderEndCase cases[] = {
        {crlf, crlf.size()},
        {crlf, 1},
        {crlf, 2},
        {crlf, 7},
        {crlf, 40},
        {crlf, 41},
        {crlf, 42},
        {lf, lf.size()},
        {lf, 1},
        {lf, 3},
        {"\r\nbody only", 1},
        {"\nbody", 4},
        {"From: a@example.com\r\nno blank line\r\n", 5},
    };
    for (const HeaderEndCase& c : cases)
        for (const bool headersonly : {false, true}) {
            SCOPED_TRACE(c.message + " by " + std::to_string(c.piece) + (headersonly ? ", headers" : ""));
            SourceOptions options;
            options.headersonly = headersonly;
            MessageText text;
            text.begin();
            for (std::size_t at = 0; at < c.message.size(); at += c.piece)
                text.add(std::string_view(c.message).substr(at, c.piece), options);
            std::size_t resume = 0;
            const std::size_t whole = findheaderend(c.message, resume);
            EXPECT_EQ(text.headerend, whole);
            if (whole != std::string::npos) EXPECT_EQ(text.text.substr(0, whole), c.message.substr(0, whole));
            text.begin();
            EXPECT_EQ(text.headerend, std::string::npos) << "a new message starts without one";
        }
}

}  // namespace
}  // namespace pellacot::mail
