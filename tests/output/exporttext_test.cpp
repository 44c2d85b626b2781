/*
 * Unit tests for the text helpers behind the exporters: repairing bytes into UTF-8 with a
 * Windows-1252 fallback, converting back to Windows-1252, showing control characters as pictures,
 * splitting names, guarding spreadsheet formulas, formatting UTC timestamps, and the SHA-1 and
 * name-based UUID that give each contact its UID. Most tests run a table of inputs and expected
 * outputs through one function. The Windows-1252 test checks the table against glibc's iconv. The
 * UID test draws its addresses from the shared export cases.
 */
#include "output/exporttext.hpp"
#include "output/contactuid.hpp"

#include "output/exportcases.hpp"
#include "output/exportsupport.hpp"

#include <gtest/gtest.h>

#include <iconv.h>
#include <climits>
#include <cstdint>
#include <set>
#include <string>

namespace pellacot {
namespace {

using testing::isutf8;

// UTF-8 that is already well-formed passes through unchanged, embedded NUL included. Any byte that
// does not begin a well-formed sequence is read on its own as Windows-1252. This covers overlong
// forms, surrogates, code points past the limit and truncated sequences. Because the lead byte is
// rejected alone, each continuation byte after it is then mapped separately, which is why the
// surrogate case gives three characters.
TEST(RepairUtf8, KeepsUtf8AndReadsEveryOtherByteAsWindows1252) {
    struct Case {
        std::string in, out;
    } const cases[] = {
        {"plain ascii", "plain ascii"},
        {"J\xC3\xBCrgen \xE5\xB1\xB1\xE7\x94\xB0 \xF0\x9F\x98\x80",
         "J\xC3\xBCrgen \xE5\xB1\xB1\xE7\x94\xB0 \xF0\x9F\x98\x80"},
        {"Ren\xE9", "Ren\xC3\xA9"},                                            // Latin-1 e acute
        {"\x80\x93x\x94", "\xE2\x82\xAC\xE2\x80\x9Cx\xE2\x80\x9D"},            // euro sign and curly quotes
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // unassigned: C1 controls
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                                      // overlong slash
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},                      // UTF-16 surrogate
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},      // above U+10FFFF
        {"ab\xE4\xB8", "ab\xC3\xA4\xC2\xB8"},                                  // cut-off sequence at the end
        {"\xE4\xB8x", "\xC3\xA4\xC2\xB8x"},  // cut-off sequence in the middle
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        // PrintToString escapes non-printable bytes, so a failure names the input readably instead
        // of dumping raw bytes.
        SCOPED_TRACE(::testing::PrintToString(c.in));
        EXPECT_EQ(repairutf8(c.in), c.out);
    }
}

// This checks all 65536 two-byte inputs. The output must be UTF-8, repairing it a second time must
// change nothing, and input that was already UTF-8 must come out as it went in. ASSERT returns
// from the test at the first failure, so one fault cannot flood the log with thousands of
// messages.
TEST(RepairUtf8, AnyPairOfBytesGivesUtf8ThatStaysAsItIs) {
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            // Brace initialisation from two chars keeps both bytes even when one is zero, which a
            // C-string constructor would cut short.
            const std::string in{static_cast<char>(a), static_cast<char>(b)};
            const std::string out = repairutf8(in);
            ASSERT_TRUE(isutf8(out)) << a << " " << b;
            ASSERT_EQ(repairutf8(out), out) << a << " " << b;
            if (isutf8(in)) {
                ASSERT_EQ(out, in) << a << " " << b;
            }
        }
    }
}

// glibc's converter as the independent reference for the Windows-1252 table.
std::string iconvdecode1252(std::string in) {
    // iconv_open signals failure with (iconv_t)-1. The function then returns an empty string,
    // which the caller treats as failure.
    iconv_t cd = ::iconv_open("UTF-8", "WINDOWS-1252");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "";
    // No Windows-1252 byte needs more than three bytes in UTF-8, so four per input byte lets one
    // iconv call convert everything without running out of room.
    std::string out(in.size() * 4, '\0');
    // iconv advances a non-const source pointer. Taking the parameter by value gives it a mutable
    // buffer to point into.
    char* src = in.data();
    char* dst = out.data();
    std::size_t srcleft = in.size(), dstleft = out.size();
    const std::size_t r = ::iconv(cd, &src, &srcleft, &dst, &dstleft);
    ::iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) return "";
    // dstleft counts the output bytes iconv did not fill, so shrinking by it leaves exactly the
    // converted text.
    out.resize(out.size() - dstleft);
    return out;
}

// This walks 0x20 through 0xFF, skipping DEL and the five unassigned bytes from the C1 case above.
// Below 0x80 repairutf8 keeps ASCII as is, so decoding is compared only for the high half.
// towindows1252 must turn iconv's UTF-8 back into the single byte for every byte tested.
TEST(Windows1252, EveryAssignedByteRoundTripsAsGlibcConvertsIt) {
    for (int b = 0x20; b < 0x100; ++b) {
        if (b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = iconvdecode1252(byte);
        // An empty result means iconv failed, which would make both comparisons below meaningless.
        ASSERT_FALSE(utf8.empty()) << b;
        if (b >= 0x80) {
            EXPECT_EQ(repairutf8(byte), utf8) << b;
        }
        EXPECT_EQ(towindows1252(utf8), byte) << b;
    }
}

// towindows1252 returns nullopt rather than substituting or dropping anything, both for characters
// Windows-1252 cannot hold and for input that is not UTF-8. The C1 characters at the unassigned
// positions map back to their bytes, which lets RepairUtf8's output for those bytes round-trip.
TEST(Windows1252, TextOutsideItHasNoConversion) {
    EXPECT_EQ(towindows1252("Gro\xC3\x9F \xE2\x82\xAC 5"), "Gro\xDF \x80 5");
    EXPECT_EQ(towindows1252("\xC2\x81"), "\x81");            // the unassigned bytes come back as they went in
    EXPECT_EQ(towindows1252("\xE5\xB1\xB1"), std::nullopt);  // CJK
    EXPECT_EQ(towindows1252("\xE2\x90\x80"), std::nullopt);  // symbol for NUL
    EXPECT_EQ(towindows1252("\xC4\x8D"), std::nullopt);      // c caron: Windows-1250, not 1252
    EXPECT_EQ(towindows1252("\xC2\x80"), std::nullopt);      // C1 control that 1252 uses for the euro
    EXPECT_EQ(towindows1252("not \xFF utf-8"), std::nullopt);
    // Tag characters have no place either; a converter must not drop them unseen.
    EXPECT_EQ(towindows1252("a\xF3\xA0\x80\x81"
                            "b"),
              std::nullopt);
    EXPECT_EQ(towindows1252("\xF3\xA0\x81\xBF"), std::nullopt);
}

TEST(ShowControls, ControlsBecomeTheirPicturesExceptThoseKept) {
    // The literal is split after the 0x1F byte so the following f is not read as another hex
    // digit. The explicit length of 13 keeps the embedded NUL.
    const std::string in(
        "a\0b\tc\rd\ne\x1F"
        "f\x7Fg",
        13);
    // Each ControlKeep level keeps more controls as they are. none replaces every one, tab keeps
    // the tab, and tabbreaks also keeps CR and LF. NUL, 0x1F and DEL become pictures at every
    // level.
    EXPECT_EQ(showcontrols(in, ControlKeep::none),
              "a\xE2\x90\x80"
              "b\xE2\x90\x89"
              "c\xE2\x90\x8D"
              "d\xE2\x90\x8A"
              "e\xE2\x90\x9F"
              "f\xE2\x90\xA1"
              "g");
    EXPECT_EQ(showcontrols(in, ControlKeep::tab),
              "a\xE2\x90\x80"
              "b\tc\xE2\x90\x8D"
              "d\xE2\x90\x8A"
              "e\xE2\x90\x9F"
              "f\xE2\x90\xA1"
              "g");
    EXPECT_EQ(showcontrols(in, ControlKeep::tabbreaks),
              "a\xE2\x90\x80"
              "b\tc\rd\ne\xE2\x90\x9F"
              "f\xE2\x90\xA1"
              "g");
    // Non-ASCII UTF-8 is not a control and passes through untouched.
    EXPECT_EQ(showcontrols("J\xC3\xBCrgen \xE5\xB1\xB1", ControlKeep::none), "J\xC3\xBCrgen \xE5\xB1\xB1");
}

// Without a comma, the last word is the family name and it grows leftward over lowercase
// particles, but never so far that the given name is empty. Exactly one comma between two
// non-empty parts reverses the order, unless the part after it is a suffix. Every other comma form
// keeps the whole trimmed text as given name. Surrounding quotes are stripped, inner whitespace of
// the given name is kept, and an address alone gives empty parts.
TEST(SplitName, GivenAndFamilyNameOfCommonShapes) {
    struct Case {
        std::string name, given, family;
    } const cases[] = {
        {"John Smith", "John", "Smith"},
        {"Doe, John", "John", "Doe"},
        {"  Doe ,  John Paul  ", "John Paul", "Doe"},
        {"Anna Maria Schmidt", "Anna Maria", "Schmidt"},
        {"Anna  Maria\tSchmidt", "Anna  Maria", "Schmidt"},
        {"Jan van der Berg", "Jan", "van der Berg"},
        {"Maria de la Cruz", "Maria", "de la Cruz"},
        {"van Dyke", "van", "Dyke"},  // a particle cannot be the whole given name
        {"John Smith Jr.", "John", "Smith Jr."},
        {"\"John Smith\"", "John", "Smith"},
        {"'Doe, Jane'", "Jane", "Doe"},
        {"Madonna", "Madonna", ""},
        {"\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E",
         "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E", ""},
        {"Acme, Inc.", "Acme, Inc.", ""},
        {"Smith, Jr.", "Smith, Jr.", ""},
        {"Doe, John, Jr.", "Doe, John, Jr.", ""},
        {", John", ", John", ""},
        {"Doe,", "Doe,", ""},
        {"john.doe@example.com", "", ""},
        {"'john.doe@example.com'", "", ""},
        {"", "", ""},
        {"   ", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NameParts parts = splitname(c.name);
        EXPECT_EQ(parts.given, c.given);
        EXPECT_EQ(parts.family, c.family);
    }
}

// Only text that, once trimmed and unquoted, is a single address with a non-empty local part and a
// non-empty domain counts as address-like.
TEST(SplitName, IsAddressLikeOnlyForAnAddressAlone) {
    EXPECT_TRUE(isaddresslike("john@example.com"));
    EXPECT_TRUE(isaddresslike(" \"john@example.com\" "));
    EXPECT_FALSE(isaddresslike("John Doe @ ACME"));
    EXPECT_FALSE(isaddresslike("@example.com"));
    EXPECT_FALSE(isaddresslike("john@"));
    EXPECT_FALSE(isaddresslike("John Doe"));
}

// For each case, startslikeformula must be true exactly when spreadsheettext changed the text.
// Only a first character of =, +, -, @, tab or CR triggers the apostrophe. A leading space,
// newline or apostrophe does not, and neither does a sign later in the text.
TEST(SpreadsheetText, OnlyATextThatStartsLikeAFormulaGetsTheApostrophe) {
    struct Case {
        std::string in, out;
    } const cases[] = {
        {"=1+1", "'=1+1"},
        {"+49 30", "'+49 30"},
        {"-x", "'-x"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"\rx", "'\rx"},
        {"=", "'="},
        {"", ""},
        {"a=1", "a=1"},
        {" =1", " =1"},
        {"'=1", "'=1"},
        {"\n=1", "\n=1"},
        {"Doe, John", "Doe, John"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spreadsheettext(c.in), c.out) << c.in;
        EXPECT_EQ(startslikeformula(c.in), c.in != c.out) << c.in;
    }
}

// Seconds count from the Unix epoch. The cases span negative values, a century leap year, a
// century that is not a leap year, the step from four-digit years to a plus sign with five digits,
// and year zero, with the year before it written as minus and four digits.
TEST(IsoUtc, DatesAroundTheEdgesOfTheCalendar) {
    struct Case {
        std::int64_t seconds;
        std::string text;
    } const cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {-1, "1969-12-31T23:59:59Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {951868799, "2000-02-29T23:59:59Z"},
        {4107542400, "2100-03-01T00:00:00Z"},  // 2100 is no leap year
        {1000000000, "2001-09-09T01:46:40Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
        {253402300800, "+10000-01-01T00:00:00Z"},
        {-62167219200, "0000-01-01T00:00:00Z"},
        {-62167219201, "-0001-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(isoutc(c.seconds), c.text) << c.seconds;
    // The extremes of the type still give a date, not a crash or garbage.
    EXPECT_EQ(isoutc(INT64_MAX).substr(0, 1), "+");
    EXPECT_EQ(isoutc(INT64_MAX).back(), 'Z');
    EXPECT_EQ(isoutc(INT64_MIN).substr(0, 1), "-");
    EXPECT_EQ(isoutc(INT64_MIN).back(), 'Z');
}

// Each byte becomes two lowercase hex digits, high nibble first, so 20 bytes give 40 characters.
std::string hex(const std::array<std::uint8_t, 20>& digest) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (const auto b : digest) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// These are well-known SHA-1 vectors. The lengths 55 and 56, 63 and 64, and 119 and 120 sit on
// both sides of the point where the 0x80 pad byte and the 8-byte length stop fitting in the last
// 64-byte block. The million-byte input runs through many blocks.
TEST(ContactUid, Sha1MatchesKnownDigestsAcrossBlockBoundaries) {
    struct Case {
        std::string input, digest;
    } const cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {std::string(119, 'a'), "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56"},
        {std::string(120, 'a'), "f34c1488385346a55709ba056ddd08280dd4c6d6"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(sha1(c.input)), c.digest) << c.input.size();
}

// uuid5 is compared with Python's result for the same namespace and name, and contactuid is pinned
// to a fixed value, so any change in hashing or namespace fails here. Every export case must give
// a distinct UID, and passing the address directly must match passing a std::string copy.
TEST(ContactUid, Uuid5MatchesOtherImplementationsAndSeparatesAddresses) {
    const std::array<std::uint8_t, 16> dns = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                                              0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
    // Python's uuid.uuid5(NAMESPACE_DNS, "python.org") and (NAMESPACE_URL, "mailto:john@example.com").
    EXPECT_EQ(uuid5(dns, "python.org"), "886313e1-3b8a-5372-9b90-0c9aee199e5d");
    EXPECT_EQ(contactuid("john@example.com"), "3c5a93c0-a0ec-5f47-9002-802a9786165a");

    std::set<std::string> uids;
    for (const auto& c : testing::exportcases()) {
        EXPECT_EQ(contactuid(c.contact.address), contactuid(std::string(c.contact.address)));
        uids.insert(contactuid(c.contact.address));
    }
    // Equal sizes also require the export cases' addresses to be distinct from one another.
    EXPECT_EQ(uids.size(), testing::exportcases().size());
}

}  // namespace
}  // namespace pellacot
