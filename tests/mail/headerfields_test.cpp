#include "mail/headerfields.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pellacot::mail {
namespace {

// Fields of every length up to a few times the sixteen bytes the line ends
// are looked for in, some folded, with LF and with CR LF line ends: each
// comes back whole, unfolded, and the body starts after the blank line;
// without the blank line, the last field runs to the end of the text.
TEST(HeaderFields, FindsEveryFieldWhereverItsLineEnds) {
    for (const std::string eol : {"\n", "\r\n"}) {
        for (const bool blankline : {true, false}) {
            std::string header;
            std::vector<std::pair<std::string, std::string>> expected;
            for (std::size_t length = 0; length < 70; ++length) {
                const std::string name = "X-" + std::to_string(length);
                std::string value(length, static_cast<char>('a' + length % 26));
                std::string written = value;
                if (length % 3 == 2 && length > 4) {
                    // Folded after its fourth character.
                    written = value.substr(0, 4) + eol + "\t" + value.substr(4);
                    value = value.substr(0, 4) + "\t" + value.substr(4);
                }
                header += name + ":" + written + eol;
                expected.emplace_back(name, value);
            }
            std::string message = header;
            if (blankline)
                message += eol + "body\n";
            else
                message.resize(message.size() - eol.size());
            HeaderFields fields(message);
            std::vector<std::pair<std::string, std::string>> found;
            while (fields.next()) found.emplace_back(std::string(fields.name()), fields.value());
            EXPECT_EQ(found, expected) << "CR LF: " << (eol.size() == 2) << ", blank line: " << blankline;
            EXPECT_EQ(fields.bodystart(), blankline ? header.size() + eol.size() : message.size());
        }
    }
}

// One reader steps through message after message: started over, it gives
// the next message's fields only, whatever it was in the middle of before.
TEST(HeaderFields, StartedOverReadsTheNextMessageAlone) {
    const std::string first = "From: a@example.com\nTo: b@example.com,\n c@example.com\n\nbody\n";
    const std::string second = "Cc: d@example.com\r\n\r\nmore\r\n";
    HeaderFields fields(first);
    ASSERT_TRUE(fields.next());
    ASSERT_TRUE(fields.next());
    EXPECT_EQ(fields.value(), " b@example.com, c@example.com");
    fields.restart(second);
    ASSERT_TRUE(fields.next());
    EXPECT_EQ(fields.name(), "Cc");
    EXPECT_EQ(fields.value(), " d@example.com");
    EXPECT_FALSE(fields.next());
    EXPECT_EQ(fields.bodystart(), second.find("more"));
    // And once a message is read to its end, the next one is read whole.
    fields.restart(first);
    std::vector<std::string> names;
    while (fields.next()) names.emplace_back(fields.name());
    EXPECT_EQ(names, (std::vector<std::string>{"From", "To"}));
    EXPECT_EQ(fields.bodystart(), first.find("body"));
}

}  // namespace
}  // namespace pellacot::mail
