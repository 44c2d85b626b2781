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
            if (whole != std::string::npos) {
                EXPECT_EQ(text.text.substr(0, whole), c.message.substr(0, whole));
            }
            text.begin();
            EXPECT_EQ(text.headerend, std::string::npos) << "a new message starts without one";
        }
}

// The first blank line as the definition gives it: a line end (LF)
// followed by LF or by CR LF, or the blank line the text opens with.
std::size_t firstblankline(const std::string& t) {
    if (t.starts_with("\n")) return 1;
    if (t.starts_with("\r\n")) return 2;
    for (std::size_t q = 0; q + 1 < t.size(); ++q) {
        if (t[q] != '\n') continue;
        if (t[q + 1] == '\n') return q + 2;
        if (t[q + 1] == '\r' && q + 2 < t.size() && t[q + 2] == '\n') return q + 3;
    }
    return std::string::npos;
}

// Wherever the blank line falls, near line ends that only look like one
// (LF CR and then no LF), whole or fed a piece at a time.
TEST(MessageText, FindsTheBlankLineWhereverItFalls) {
    const std::string decoys[] = {"X: y\n", "X: y\r\n", "X: \n\rz\n", "X: \r\n\r\r\n",
                                  "Long: abcdefghijklmnopqrstuvwxyz\n"};
    for (std::size_t lines = 0; lines < 12; ++lines)
        for (const std::string blank : {"\n", "\r\n", ""}) {
            std::string message;
            for (std::size_t k = 0; k < lines; ++k) message += decoys[(k * 7 + lines) % std::size(decoys)];
            message += blank;
            message += "body\n\nmore\n";
            const std::size_t expected = firstblankline(message);
            std::size_t resume = 0;
            EXPECT_EQ(findheaderend(message, resume), expected) << message;
            for (const std::size_t piece : {1u, 3u, 17u, 19u}) {
                std::size_t at = 0, found = std::string::npos;
                resume = 0;
                while (found == std::string::npos && at < message.size()) {
                    at = std::min(message.size(), at + piece);
                    found = findheaderend(std::string_view(message).substr(0, at), resume);
                }
                EXPECT_EQ(found, expected) << message << " by " << piece;
            }
        }
}

}  // namespace
}  // namespace pellacot::mail
