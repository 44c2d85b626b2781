/*
 * Checks how an address-list value is split into pieces that GMime can each take in one call.
 * `fitsonecall` judges a whole value, and the tests show it refuses one over `piecebytes` bytes or
 * `maxcolons` colons. `cutaddresses` fills an `AddressPieces` with views into the value itself,
 * and sets `leftout` when some text is dropped. `checkcover` asserts what every test needs: the
 * pieces come in order, lie inside the value and stay within both limits. The tests then check
 * that cuts fall only between addresses, that an address with too many colons is dropped, that
 * unclosed quoting hides no colons and that long runs without separators are still cut.
 */
#include "mail/addresspieces.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pellacot::mail {
namespace {

// Zero times gives an empty string.
std::string repeat(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// The colon count is the measure that `maxcolons` limits, since GMime nests on colons.
std::size_t colons(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), ':'));
}

TEST(AddressPieces, RealFieldsGoToGmimeWhole) {
    EXPECT_TRUE(
        fitsonecall("Friends: a@example.com, \"B: the second\" <b@example.org>;, <@r1,@r2:c@example.net>"));
    // Exactly `maxcolons` colons still fits, and one more (line below) does not.
    EXPECT_TRUE(fitsonecall(repeat("a:", maxcolons)));
    EXPECT_FALSE(fitsonecall(repeat("a:", maxcolons + 1)));
    EXPECT_FALSE(fitsonecall(std::string(piecebytes + 1, 'x')));
}

// The pieces and what was left out make up the value, in its order; every
// piece is one call's worth.
void checkcover(const std::string& value, const AddressPieces& pieces) {
    // `at` is the end offset of the previous piece, so each piece must start at or after it and
    // pieces can neither overlap nor go back.
    std::size_t at = 0;
    for (const std::string_view p : pieces.pieces) {
        // Comparing pointers works only because the pieces are views into `value` itself.
        ASSERT_GE(p.data(), value.data() + at);
        // A piece starting at offset 10 with size 5 moves `at` to 15.
        at = static_cast<std::size_t>(p.data() - value.data()) + p.size();
        ASSERT_LE(at, value.size());
        EXPECT_LE(p.size(), piecebytes);
        EXPECT_LE(colons(p), maxcolons);
    }
}

TEST(AddressPieces, CutsBetweenAddressesOnly) {
    // Commas in quoted names, comments and angle brackets separate nothing.
    const std::string one = "\"Doe, John\" (work, home) <@a,@b:john@example.com>, ";
    // `piecebytes / one.size()` whole units fill about one piece, so three times that makes at
    // least three pieces.
    const std::string value = repeat(one, piecebytes / one.size() * 3);
    AddressPieces pieces;
    cutaddresses(value, pieces);
    EXPECT_FALSE(pieces.leftout);
    ASSERT_GE(pieces.pieces.size(), 3u);
    checkcover(value, pieces);
    std::string joined;
    for (const std::string_view p : pieces.pieces) {
        // After any leading space, every piece starts with the quoted name, so no cut fell inside
        // an address or on a comma within quotes, comments or brackets.
        EXPECT_EQ(p.substr(p.find_first_not_of(' '), 11), "\"Doe, John\"");
        joined += p;
    }
    EXPECT_EQ(joined, value);
}

TEST(AddressPieces, AnAddressWithTooManyColonsIsLeftOut) {
    // One address with `maxcolons + 1` colons, too deep for one call.
    const std::string deep = repeat("g:", maxcolons + 1) + "deep@example.com";
    const std::string value = "a@example.com, " + deep + ", b@example.com; c@example.com";
    AddressPieces pieces;
    cutaddresses(value, pieces);
    EXPECT_TRUE(pieces.leftout);
    checkcover(value, pieces);
    ASSERT_EQ(pieces.pieces.size(), 2u);
    // The deep address and the comma after it are dropped. The text around it stays whole, and the
    // semicolon does not split b from c.
    EXPECT_EQ(pieces.pieces[0], "a@example.com,");
    EXPECT_EQ(pieces.pieces[1], " b@example.com; c@example.com");
}

// What would hide the colons from a reckoning of quotes, comments and angle
// brackets (an unclosed one, which GMime passes over) changes nothing: no
// piece has more colons than GMime may nest.
TEST(AddressPieces, UnclosedQuotesCommentsAndAnglesHideNoColons) {
    for (const std::string opening : {"\"", "(", "a <b@example.com, ", "<", "\\", ""}) {
        for (const std::string unit : {"g:", "g:, ", "g: "}) {
            // Each of the 100000 units carries one colon, so the value holds 100000 colons.
            const std::string value = opening + repeat(unit, 100000) + "x@example.com";
            AddressPieces pieces;
            cutaddresses(value, pieces);
            checkcover(value, pieces);
            std::size_t given = 0;
            for (const std::string_view p : pieces.pieces) given += colons(p);
            // Fewer colons in the pieces than in the value means text was dropped, and the flag
            // must say so.
            if (given < 100000) {
                EXPECT_TRUE(pieces.leftout) << opening << unit;
            }
        }
    }
}

TEST(AddressPieces, LongStretchesWithoutSeparatorsAreCut) {
    // The quoted name is about two and a half pieces long with no comma outside the quotes, so it
    // has to be cut inside the quotes, and still nothing is lost.
    const std::string value = "\"" + repeat("name ", piecebytes / 2) + "\" <a@example.com>, b@example.com";
    AddressPieces pieces;
    cutaddresses(value, pieces);
    EXPECT_FALSE(pieces.leftout);
    checkcover(value, pieces);
    std::string joined;
    for (const std::string_view p : pieces.pieces) joined += p;
    EXPECT_EQ(joined, value);
    // With no separator at all, `3 * piecebytes` bytes fill exactly three full pieces. Reusing
    // `pieces` shows the earlier result is replaced.
    const std::string blob(3 * piecebytes, 'x');
    cutaddresses(blob, pieces);
    EXPECT_EQ(pieces.pieces.size(), 3u);
    checkcover(blob, pieces);
}

}  // namespace
}  // namespace pellacot::mail
