/*
 * Table tests for the text helpers. abbreviate shortens from the left under a 16-bit limit, and
 * lastpos gives the one-based start of the last match. lowerascii and equalsnocase fold only A to
 * Z. parsedecimal and parseint32 accept only a whole number. cuttext cuts at whole UTF-8
 * characters and marks the cut. Each row runs under SCOPED_TRACE, so a failure names its input.
 */
#include "common/strings.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace pellacot {
namespace {

TEST(Abbreviate, ShortensFromTheLeftOnlyWhenLongerThanTheLimit) {
    const std::string text = "abcdefghijklmnopqrstuvwxyz0";  // 27 characters
    ASSERT_EQ(text.size(), 27u);
    struct Case {
        std::string text;
        std::uint16_t limit;
        std::string expected;
    } const cases[] = {
        {text, 20, "..." + text.substr(10)},  // 3 dots + the last 17
        {text, 26, "..." + text.substr(4)},
        {text, 4, "...0"},
        {text, 3, "..."},
        {text, 2, "..."},
        {text, 1, "..."},
        {text, 0, "..."},
        {text, 27, text},
        {text, 28, text},
        {text, 65535, text},
        // Not longer than the limit: unchanged, even for tiny limits.
        {"ab", 3, "ab"},
        {"abc", 3, "abc"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text '" + c.text + "' limit " + std::to_string(c.limit));
        const std::string result = abbreviate(c.text, c.limit);
        EXPECT_EQ(result, c.expected);
        // For limits above 3 the result is exactly the limit long: at limit 20, 17 characters plus
        // three dots. For limits of 3 and below the result is "..." alone, which is longer than
        // limits 0 to 2, so the length check leaves those out.
        if (c.limit > 3 && c.text.size() > c.limit) {
            EXPECT_EQ(result.size(), c.limit);
        }
    }
}

TEST(LastPos, GivesTheOneBasedStartOfTheLastOccurrence) {
    struct Case {
        std::string sub;
        std::string text;
        std::size_t expected;
    } const cases[] = {
        {".", "ab.cd.e", 6},
        {".", "abc", 0},
        {".", "", 0},
        {"abc", "", 0},
        {"", "abc", 0},
        {"", "", 0},
        {".", ".abc", 1},
        {".", "abc.", 4},
        {"ab", "abxab", 4},
        {"aa", "aaa", 2},  // overlapping: the last start, not the last non-overlapping
                           // one
        {"abcd", "abc", 0},
        {"abc", "abc", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("sub '" + c.sub + "' text '" + c.text + "'");
        // lastpos returns 0 both for no match and for an empty sub, so 0 never stands for a
        // position. In "ab.cd.e" the last dot is the sixth character, giving 6.
        EXPECT_EQ(lastpos(c.sub, c.text), c.expected);
    }
}

TEST(LowerAscii, FoldsOnlyTheAsciiCapitals) {
    // All 256 byte values are tried, so bytes above 127, which are negative where char is signed,
    // must come back unchanged.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const char expected = (b >= 'A' && b <= 'Z') ? static_cast<char>(b + 32) : c;
        EXPECT_EQ(lowerascii(c), expected) << "byte " << b;
    }
    EXPECT_EQ(lowerascii(std::string_view("User@Example.COM\xc4\xd6")), "user@example.com\xc4\xd6");
    EXPECT_TRUE(equalsnocase("Standard", "sTANDARD"));
    EXPECT_FALSE(equalsnocase("\xc4", "\xe4"));  // Latin-1 capitals are not folded
    EXPECT_FALSE(equalsnocase("abc", "abcd"));
}

TEST(ParseDecimal, AcceptsOnlyAWholeSignedNumber) {
    struct Case {
        std::string text;
        std::optional<long long> expected;
    } const cases[] = {
        {"35", 35},
        {"0", 0},
        {"+5", 5},
        {"-3", -3},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"3.5", std::nullopt},
        {"5x", std::nullopt},
        {"+", std::nullopt},
        {"--3", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    // The whole text must be one number with at most one sign. A value too large for long long
    // gives nullopt rather than a clipped number.
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(parsedecimal(c.text), c.expected);
    }
}

// From the table: leading spaces are allowed but tabs and trailing spaces are not. A sign may come
// first, then an optional $, 0x or x prefix in either case. The range is checked after the sign is
// applied, so -$80000000 gives the minimum while $80000000 is out of range.
TEST(ParseInt32, ReadsDecimalAndHexadecimalFormsWithinThirtyTwoBits) {
    constexpr auto maximum = std::numeric_limits<std::int32_t>::max();
    constexpr auto minimum = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::string text;
        std::optional<std::int32_t> expected;
    } const cases[] = {
        {"13", 13},
        {"0", 0},
        {"007", 7},
        {"  13", 13},
        {" -13", -13},
        {"+13", 13},
        {"-1", -1},
        {"$0D", 13},
        {"$0d", 13},
        {"0x0d", 13},
        {"0X0D", 13},
        {"x0D", 13},
        {"X0d", 13},
        {"-$0D", -13},
        {" +0x10", 16},
        {"$7FFFFFFF", maximum},
        {"2147483647", maximum},
        {"-2147483648", minimum},
        {"-$80000000", minimum},
        // Out of range.
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$80000000", std::nullopt},
        {"$FFFFFFFF", std::nullopt},
        {"99999999999999999999", std::nullopt},
        // Malformed.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"x", std::nullopt},
        {"13 ", std::nullopt},
        {"1 3", std::nullopt},
        {"- 13", std::nullopt},
        {"+-13", std::nullopt},
        {"\t13", std::nullopt},
        {"0D", std::nullopt},  // hexadecimal digits need a prefix
        {"$0G", std::nullopt},
        {"$-5", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(parseint32(c.text), c.expected);
    }
}

TEST(CutText, CutsAtWholeCharactersAndMarksTheCut) {
    const std::string dots = "\xe2\x80\xa6";      // the ellipsis
    const std::string ae = "\xc3\xa4";            // a with diaeresis, 2 bytes
    const std::string euro = "\xe2\x82\xac";      // 3 bytes
    const std::string face = "\xf0\x9f\x98\x80";  // 4 bytes
    struct Case {
        std::string text;
        std::size_t limit;
        std::string expected;
    } const cases[] = {
        {"", 5, ""},
        {"abcde", 5, "abcde"},  // exactly the limit: whole
        {"abcdef", 5, "abcd" + dots},
        {"abcdef", 1, dots},
        {"abcdef", 0, ""},
        {"a", 1, "a"},
        // Multi-byte characters count once and are never split.
        {ae + ae + ae, 3, ae + ae + ae},
        {ae + ae + ae + ae, 3, ae + ae + dots},
        {"x" + face + euro + "yz", 3, "x" + face + dots},
        {face + face, 2, face + face},
        // Bytes that start no valid sequence count one each.
        {"\xff\xfe\xfd\xfc", 3, "\xff\xfe" + dots},
        {"\xc3", 1, "\xc3"},                      // a cut sequence
        {"\xc3(abc", 3, "\xc3(" + dots},          // a lead byte without its follower
        {"\xe0\x80\x80z", 3, "\xe0\x80" + dots},  // overlong: three characters
        {"\xed\xa0\x80z", 4, "\xed\xa0\x80z"},    // a surrogate: three, plus z
        {std::string("a\0b\0c", 5), 3, std::string("a\0", 2) + dots},
    };
    // The limit counts characters, not bytes. A text with more characters than the limit keeps
    // limit − 1 of them and adds the ellipsis: "abcdef" at 5 gives "abcd" plus it, and limit 0
    // gives the empty text.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text) + " limit " + std::to_string(c.limit));
        EXPECT_EQ(cuttext(c.text, c.limit), c.expected);
    }
}

TEST(CutText, AHugeValueShowsOnlyItsStart) {
    // 100 << 20 is 104857600 bytes.
    const std::string huge(100 << 20, '7');  // a 100 MB length limit text
    const std::string shown = cuttext(huge);
    // Called without a limit, cuttext uses echolimit: it keeps echolimit − 1 characters and adds
    // the ellipsis. A short value such as "35" comes back whole.
    EXPECT_EQ(shown, std::string(echolimit - 1, '7') + "\xe2\x80\xa6");
    EXPECT_EQ(cuttext("35"), "35");
}

}  // namespace
}  // namespace pellacot
