#include "output/separator.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pellacot {
namespace {

using namespace std::string_literals;

struct DecodeCase {
    std::string code;
    std::optional<std::string> separator;  // nothing: malformed
};

// The codes a settings file can hold, written by us or edited by hand.
const DecodeCase decodecases[] = {
    {"13&10", "\r\n"},
    {"13", "\r"},
    {"", ""},
    {"44", ","},
    {"59", ";"},
    {"10&13", "\n\r"},
    {"255&255", "\xff\xff"},  // 7 characters: the longest code we write
    {"0", "\0"s},
    {"0&0", "\0\0"s},
    {"266", "\n"},  // only the low 8 bits count
    {"256", "\0"s},
    {"-1", "\xff"},  // low 8 bits of -1
    {"-256", "\0"s},
    {" 13", "\r"},  // leading spaces are skipped
    {"  13&10", "\r\n"},
    {"13& 10", "\r\n"},
    {"$0D", "\r"},
    {"$0d&$0A", "\r\n"},
    {"x0D", "\r"},
    {"0x0d", "\r"},
    {"0X0D&44", "\r,"},
    {"+13&-1", "\r\xff"},
    {"9999999", "\x7f"},  // 9999999 = 0x98967F
    // Malformed.
    {"0013&010", std::nullopt},  // 8 characters, however well-formed
    {"13&10   ", std::nullopt},
    {"12345678", std::nullopt},
    {"255&2550", std::nullopt},
    {"&10", std::nullopt},
    {"&", std::nullopt},
    {"13&", std::nullopt},
    {"1&2&3", std::nullopt},
    {"13&&10", std::nullopt},
    {"abc", std::nullopt},
    {"a", std::nullopt},
    {"13a", std::nullopt},
    {"13&1x", std::nullopt},
    {"13 ", std::nullopt},
    {"1 3", std::nullopt},
    {"1.5", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"0D", std::nullopt},
    {"\t13", std::nullopt},
    {" ", std::nullopt},
    // A number outside 32 bits needs more than 7 characters, so the length
    // test already rejects it.
    {"$FFFFFFFF", std::nullopt},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
};

TEST(DecodeSeparator, TableOfCodes) {
    for (const auto& c : decodecases) {
        SCOPED_TRACE("code '" + c.code + "'");
        EXPECT_EQ(parseseparator(c.code), c.separator);

        const DecodedSeparator decoded = decodeseparator(c.code);
        EXPECT_EQ(decoded.ok(), c.separator.has_value());
        if (c.separator) {
            EXPECT_EQ(decoded.separator, *c.separator);
            EXPECT_EQ(decoded.error, "");
        } else {
            EXPECT_EQ(decoded.separator, "");
            EXPECT_EQ(decoded.error, "The ini-file been messed up! Please delete it from program folder.");
        }
    }
}

TEST(EncodeSeparator, WritesPlainDecimalByteValues) {
    struct Case {
        std::string separator;
        std::string code;
    } const cases[] = {
        {"", ""},
        {"\r\n", "13&10"},
        {",", "44"},
        {";", "59"},
        {"\r", "13"},
        {"\0"s, "0"},
        {"\xff\xff", "255&255"},
        {"\x80", "128"},
        {"abc", "97&98"},  // only the first two characters count
        {"\t\t\t\t", "9&9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.separator));
        EXPECT_EQ(encodeseparator(c.separator), c.code);
    }
}

TEST(EncodeSeparator, EveryOneAndTwoByteSeparatorSurvivesTheRoundTrip) {
    const auto roundtrip = [](const std::string& separator) {
        const DecodedSeparator decoded = decodeseparator(encodeseparator(separator));
        return decoded.ok() ? std::optional<std::string>(decoded.separator) : std::nullopt;
    };
    EXPECT_EQ(roundtrip(""), "");
    for (int a = 0; a < 256; ++a) {
        const std::string one(1, static_cast<char>(a));
        EXPECT_EQ(roundtrip(one), one) << "byte " << a;
        for (int b = 0; b < 256; ++b) {
            const std::string two{static_cast<char>(a), static_cast<char>(b)};
            ASSERT_LE(encodeseparator(two).size(), 7u);
            ASSERT_EQ(roundtrip(two), two) << "bytes " << a << "," << b;
        }
    }
}

}  // namespace
}  // namespace pellacot
