/*
 * Checks the helpers that turn MAPI item data into mail addresses and UTF-8 text. addaddressee
 * adds a sender or recipient to an ArchiveItem after readtransportheaders has loaded the addresses
 * from the item's own headers. oneoffentry parses a one-off entry, in Unicode or 8-bit form, bare
 * or wrapped. The rest convert UTF-16, code-page text and file times. Byte strings are built by
 * hand with utf16 and oneoff.
 */
#include "mail/mapiaddress.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellacot::mail {
namespace {

// Writes each UTF-16 unit low byte first, so u"A" gives 'A' then a zero byte. A character outside
// the basic plane arrives as two surrogate units and is written as four bytes.
std::string utf16(std::u16string_view text) {
    std::string bytes;
    for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xff);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

struct AddresseeCase {
    const char* name;
    std::string headers;  // transport headers of the item, or none
    Addressee who;
    std::vector<std::string> expected;  // "address|name|field" of the item afterwards
    // How many addressees the item is expected to count as unresolved after the call.
    int unresolved;
};

// Makes gtest print only the case name when a case fails.
void PrintTo(const AddresseeCase& c, std::ostream* os) { *os << c.name; }

class Addressees : public ::testing::TestWithParam<AddresseeCase> {};

// Transport headers are read first, so addaddressee has to merge with the addresses already there.
// A same-field match is kept once, with the header's display name, while the same address in
// another field is added again.
TEST_P(Addressees, AreAddedByTheirSmtpAddress) {
    const AddresseeCase& c = GetParam();
    MessageReader reader;
    ArchiveItem item;
    item.headers = c.headers;
    readtransportheaders(reader, item);
    addaddressee(item, c.who);
    std::vector<std::string> found;
    for (const FoundAddress& a : item.addresses.addresses)
        found.push_back(a.address + "|" + a.name + "|" + std::string(fieldname(a.field)));
    EXPECT_EQ(found, c.expected);
    EXPECT_EQ(item.unresolved, c.unresolved);
}

// A non-SMTP address of type EX. It resolves through the addressee's SMTP property or the
// transport headers; when neither gives it, nothing is added and it counts as unresolved.
const std::string exchange =
    "/o=Org/ou=Exchange Administrative Group (FYDIBOHF23SPDLT)/cn=Recipients/cn=jsmith";

// Addresses are lowercased. A FAX type, a missing address, or an SMTP type whose address is no
// address at all adds nothing and counts nothing. A name that only repeats the address in quotes
// is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, Addressees,
    ::testing::Values(
        AddresseeCase{"smtp_type",
                      "",
                      {"Ann Lee", "", "Ann.Lee@Example.com", "SMTP", Field::to},
                      {"ann.lee@example.com|Ann Lee|To"},
                      0},
        AddresseeCase{
            "no_type_given", "", {"", "", "ann@example.com", "", Field::cc}, {"ann@example.com||Cc"}, 0},
        AddresseeCase{"exchange_with_smtp_property",
                      "",
                      {"John Smith", "john.smith@example.com", exchange, "EX", Field::from},
                      {"john.smith@example.com|John Smith|From"},
                      0},
        AddresseeCase{"exchange_named_in_the_headers",
                      "From: John Smith <jsmith@example.org>\r\n",
                      {"John Smith", "", exchange, "EX", Field::from},
                      {"jsmith@example.org|John Smith|From"},
                      0},
        AddresseeCase{"exchange_unknown",
                      "From: Ann <ann@example.org>\r\n",
                      {"John Smith", "", exchange, "EX", Field::to},
                      {"ann@example.org|Ann|From"},
                      1},
        AddresseeCase{"already_in_the_headers",
                      "To: \"Lee, Ann\" <ann@example.com>\r\n",
                      {"Ann Lee", "", "ANN@example.com", "SMTP", Field::to},
                      {"ann@example.com|Lee, Ann|To"},
                      0},
        AddresseeCase{"same_address_other_field",
                      "To: ann@example.com\r\n",
                      {"", "", "ann@example.com", "SMTP", Field::bcc},
                      {"ann@example.com||To", "ann@example.com||Bcc"},
                      0},
        AddresseeCase{"name_only_is_no_address", "", {"Fax Office", "", "", "", Field::to}, {}, 0},
        AddresseeCase{"fax_type", "", {"Fax", "", "+44 20 1234", "FAX", Field::to}, {}, 0},
        AddresseeCase{"smtp_type_but_no_address", "", {"Unknown", "", "Unknown", "SMTP", Field::from}, {}, 0},
        AddresseeCase{"name_repeating_the_address",
                      "",
                      {"'ann@example.com'", "ann@example.com", "", "", Field::to},
                      {"ann@example.com||To"},
                      0}),
    [](const auto& info) { return std::string(info.param.name); });

// Sixteen bytes that, with four zero bytes before them and a type byte after them, wrap a plain
// entry. A type byte of zero is accepted and 3 is refused.
const std::string wrappeduid("\xc0\x91\xad\xd3\x51\x9d\xcf\x11\xa4\xa9\x00\xaa\x00\x47\xfa\xa4", 16);

// Lays out a Unicode one-off entry: four zero bytes, a sixteen-byte identifier and four bytes of
// version and flags. Then come the name, type and address, each in UTF-16 with a two-byte
// terminator.
std::string oneoff(std::u16string_view name, std::u16string_view type, std::u16string_view address) {
    std::string bytes(4, '\0');
    bytes += std::string("\x81\x2b\x1f\xa4\xbe\xa3\x10\x19\x9d\x6e\x00\xdd\x01\x0f\x54\x02", 16);
    bytes += std::string("\x00\x00\x00\x80", 4);  // version, then the flags: Unicode
    for (const auto text : {name, type, address}) bytes += utf16(text) + std::string(2, '\0');
    return bytes;
}

TEST(OneOffEntry, GivesNameTypeAndAddressPlainOrWrapped) {
    const std::string plain = oneoff(u"dist name 1", u"SMTP", u"dist1@example.com");
    // The same entry is read bare and inside the wrapper, and both must give the same three
    // strings.
    for (const std::string& bytes : {plain, std::string(4, '\0') + wrappeduid + '\0' + plain}) {
        const auto who = oneoffentry(bytes);
        ASSERT_TRUE(who);
        EXPECT_EQ(who->name, "dist name 1");
        EXPECT_EQ(who->type, "SMTP");
        EXPECT_EQ(who->email, "dist1@example.com");
    }
}

// With all four flag bytes zero, the strings are single-byte and zero-terminated, and they are
// decoded in the code page passed. In 1252, 0xF6 becomes the two UTF-8 bytes C3 B6. The length 24
// (5 + 5 + 14) keeps all three terminators.
TEST(OneOffEntry, Reads8BitStringsInTheCodePage) {
    std::string bytes(4, '\0');
    bytes += std::string("\x81\x2b\x1f\xa4\xbe\xa3\x10\x19\x9d\x6e\x00\xdd\x01\x0f\x54\x02", 16);
    bytes += std::string("\x00\x00\x00\x00", 4);
    bytes += std::string("J\xf6rn\0SMTP\0j@example.com\0", 24);
    const auto who = oneoffentry(bytes, 1252);
    ASSERT_TRUE(who);
    EXPECT_EQ(who->name, "J\xc3\xb6rn");
    EXPECT_EQ(who->email, "j@example.com");
}

// All four are refused: empty input, an entry three bytes short, a wrapper whose type byte is 3,
// and an entry with one byte changed at offset 5, inside the identifier after the four leading
// zeros.
TEST(OneOffEntry, RefusesOtherIdentifiersAndCutOnes) {
    const std::string whole = oneoff(u"n", u"SMTP", u"a@example.com");
    EXPECT_FALSE(oneoffentry(""));
    EXPECT_FALSE(oneoffentry(whole.substr(0, whole.size() - 3)));
    const std::string contact = std::string(4, '\0') + wrappeduid + '\x03' + whole;
    EXPECT_FALSE(oneoffentry(contact));  // a contact of the store: an item of its own
    std::string other = whole;
    other[5] = 'x';
    EXPECT_FALSE(oneoffentry(other));
}

// A lone high surrogate (bytes 00 D8) followed by 'a' gives U+FFFD then a. A zero unit ends the
// text, so "cd" after it is lost.
TEST(MapiText, Utf16WithSurrogatesAndStrayHalves) {
    EXPECT_EQ(utf16toutf8(utf16(u"J\u00f6rn \u5f35")), "J\xc3\xb6rn \xe5\xbc\xb5");
    EXPECT_EQ(utf16toutf8(utf16(u"\U0001F600")), "\xf0\x9f\x98\x80");
    EXPECT_EQ(utf16toutf8(std::string("\x00\xd8"
                                      "a\x00",
                                      4)),
              "\xef\xbf\xbd"
              "a");
    EXPECT_EQ(utf16toutf8(utf16(u"ab") + std::string(2, '\0') + utf16(u"cd")), "ab");
    EXPECT_EQ(utf16toutf8(std::string("a\x00"
                                      "b",
                                      3)),
              "a");  // an odd last byte is no unit
}

// Code page 950 turns two bytes into one character, and 1252 and 28591 map 0xE9 alike. A byte that
// 1252 leaves unmapped gives U+FFFD, and so does a 950 lead byte with no trail byte.
TEST(MapiText, CodePages) {
    EXPECT_EQ(codepagetoutf8("\xb1\x69", 950), "\xe5\xbc\xb5");  // Big5
    EXPECT_EQ(codepagetoutf8("caf\xe9", 1252), "caf\xc3\xa9");
    EXPECT_EQ(codepagetoutf8("caf\xe9", 28591), "caf\xc3\xa9");
    EXPECT_EQ(codepagetoutf8("caf\xe9", 99999), "caf\xc3\xa9");   // unknown: Windows-1252
    EXPECT_EQ(codepagetoutf8("a\x81z", 1252), "a\xef\xbf\xbdz");  // unmapped in 1252
    EXPECT_EQ(codepagetoutf8("\xb1", 950), "\xef\xbf\xbd");       // cut short
}

// The first file time must give 0 seconds, while a zero file time must give a value that tests
// false. Recipient types 1 to 3 map to To, Cc and Bcc, and 2 with 0x10000000 set still maps to Cc.
TEST(MapiText, FiletimeAndRecipientType) {
    EXPECT_EQ(filetimeseconds(116444736000000000ull), 0);
    EXPECT_EQ(filetimeseconds(132508691094460000ull), 1606395509);
    EXPECT_FALSE(filetimeseconds(0));
    EXPECT_EQ(recipientfield(1), Field::to);
    EXPECT_EQ(recipientfield(2), Field::cc);
    EXPECT_EQ(recipientfield(3), Field::bcc);
    EXPECT_EQ(recipientfield(0x10000002), Field::cc);  // resent: still a Cc
}

}  // namespace
}  // namespace pellacot::mail
