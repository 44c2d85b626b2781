/*
 * Tests MessageReader, which takes one whole message text (header, blank line, body) and fills a
 * MessageAddresses with each address found, its field, display name and written form, plus the
 * first date and counts of fields and MIME parts it left unread. One reader is reused across many
 * reads, so several tests check that each read replaces the previous result rather than adding to
 * it. Most cases probe the bounds kept against crafted input: nested groups, nested parts, huge
 * fields, NUL bytes and embedded messages. defuseheaderfields and tidyname, which the reader
 * relies on, are also tested directly.
 */
#include "mail/messagereader.hpp"

#include "mail/addresspieces.hpp"
#include "mail/messagetexts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace pellacot::mail {
namespace {

// One address expected from a header, compared field by field and in position with what the reader
// found.
struct Expected {
    std::string address;
    std::string name;
    std::string written = "";  // when it differs from address
};

// name serves both as the generated test name and as the text printed for a failing parameter.
struct HeaderCase {
    const char* name;
    std::string header;  // one or more header lines, LF ends
    std::vector<Expected> expected;
};

// GoogleTest prints a parameter through a PrintTo overload found in its namespace; printing only
// the name keeps failure output short when the header is long.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

// Empty fixture whose only job is to bind GivesTheAddressesWithTheirNames to the HeaderCase table.
class AddressHeaders : public ::testing::TestWithParam<HeaderCase> {};

// Adds a blank line and a body line so the header ends where a real one would; bodies defaults to
// false, so only header addresses come back and "body" contributes none.
std::vector<FoundAddress> readheader(const std::string& header, bool bodies = false) {
    MessageReader reader({bodies});
    MessageAddresses out;
    reader.read(header + "\nbody\n", out);
    return out.addresses;
}

// The order of found addresses must match the header's order, since entries are compared by index.
TEST_P(AddressHeaders, GivesTheAddressesWithTheirNames) {
    const HeaderCase& c = GetParam();
    const std::vector<FoundAddress> found = readheader(c.header);
    // ASSERT rather than EXPECT, so the loop below never indexes past either vector.
    ASSERT_EQ(found.size(), c.expected.size()) << c.header;
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].address, c.expected[i].address) << i;
        EXPECT_EQ(found[i].name, c.expected[i].name) << i;
        EXPECT_EQ(found[i].written,
                  c.expected[i].written.empty() ? c.expected[i].address : c.expected[i].written)
            << i;
    }
}

// Each case's name becomes its test name, so names must stay unique identifiers. The table covers
// encoded words in several charsets and across folds, group syntax flattened, a comment used as
// the name when there is no other, route prefixes dropped, invalid addresses skipped, names equal
// to the address emptied, and fields such as Message-ID or Subject never read.
INSTANTIATE_TEST_SUITE_P(
    Table, AddressHeaders,
    ::testing::Values(
        HeaderCase{"Latin1QuotedPrintable",
                   "From: =?ISO-8859-1?Q?Andr=E9?= Pirard <PIRARD@vm1.ulg.ac.be>\n",
                   {{"pirard@vm1.ulg.ac.be", "Andr\u00e9 Pirard", "PIRARD@vm1.ulg.ac.be"}}},
        HeaderCase{
            "Utf8Base64AndQuotedPrintable",
            "To: =?UTF-8?B?SsO8cmdlbg==?= <j@example.com>, =?utf-8?q?J=C3=BCrgen_M?= <jm@example.com>\n",
            {{"j@example.com", "J\u00fcrgen"}, {"jm@example.com", "J\u00fcrgen M"}}},
        HeaderCase{"ShiftJis",
                   "Cc: =?Shift_JIS?B?k/qWe4zq?= <jp@example.co.jp>\n",
                   {{"jp@example.co.jp", "\u65e5\u672c\u8a9e"}}},
        HeaderCase{"EncodedWordsSplitAcrossAFold",
                   "From: =?UTF-8?Q?Fran=C3=A7ois?=\n =?UTF-8?Q?_Dupont?= <fd@example.fr>\n",
                   {{"fd@example.fr", "Fran\u00e7ois Dupont"}}},
        HeaderCase{"Groups",
                   "To: Friends: a@example.com, \"B\" <b@example.org>;, c@example.net\n"
                   "Cc: undisclosed-recipients:;\n",
                   {{"a@example.com", ""}, {"b@example.org", "B"}, {"c@example.net", ""}}},
        HeaderCase{"Comments",
                   "From: jane@example.com (Jane Roe)\n"
                   "Sender: Pete(A nice \\) chap) <pete(his account)@silly.example(his host)>\n",
                   {{"jane@example.com", "Jane Roe"}, {"pete@silly.example", "Pete"}}},
        HeaderCase{"QuotedNamesWithCommas",
                   "To: \"Doe, John\" <john@example.com>, \"Roe, Jane Q.\" <jane@example.com>\n",
                   {{"john@example.com", "Doe, John"}, {"jane@example.com", "Roe, Jane Q."}}},
        HeaderCase{"BareList",
                   "Bcc: a@example.com,b@example.com , c@example.com\n",
                   {{"a@example.com", ""}, {"b@example.com", ""}, {"c@example.com", ""}}},
        HeaderCase{"ObsoleteForms",
                   "Reply-To: John Doe <@route.example:john@example.com>\n"
                   "Resent-From: john . doe @ example . com\n"
                   "Resent-To: Joe Q. Public <john.q.public@example.com>\n",
                   {{"john@example.com", "John Doe"},
                    {"john.doe@example.com", ""},
                    {"john.q.public@example.com", "Joe Q. Public"}}},
        HeaderCase{"FoldedList",
                   "Resent-Cc: a@example.com,\r\n\tb@example.com,\n    \"C\" <c@example.com>\n",
                   {{"a@example.com", ""}, {"b@example.com", ""}, {"c@example.com", "C"}}},
        HeaderCase{"Undeclared8Bit",
                   "From: Andr\xe9 Latin <l@example.com>\n"
                   "To: \x93Quoted\x94 Smart <s@example.com>\n"
                   "Cc: J\xc3\xbcrgen Utf <u@example.com>\n",
                   {{"l@example.com", "Andr\u00e9 Latin"},
                    {"s@example.com", "\u201cQuoted\u201d Smart"},
                    {"u@example.com", "J\u00fcrgen Utf"}}},
        HeaderCase{"NameThatIsTheAddressIsNoName",
                   "From: \"john@example.com\" <john@example.com>\n"
                   "To: 'JANE@example.com' <jane@example.com>\n"
                   "Cc: x@example.com <x@example.com>, Real  \t Name <y@example.com>\n",
                   {{"john@example.com", ""},
                    {"jane@example.com", ""},
                    {"x@example.com", ""},
                    {"y@example.com", "Real Name"}}},
        HeaderCase{"InvalidAddressesAreLeftOut",
                   "To: foo@localhost, \"john doe\"@example.com, nobody, a@b..com, a.@example.com, "
                   "ok@example.com\n",
                   {{"ok@example.com", ""}}},
        HeaderCase{
            "QuotedLocalPartOfPlainText", "Reply-To: \"peter\"@example.com\n", {{"peter@example.com", ""}}},
        HeaderCase{"EveryAtextCharacter",
                   "From: Odd <!#$%&'*+-/=?^_`{|}~.x@Ex-1.Example>\n",
                   {{"!#$%&'*+-/=?^_`{|}~.x@ex-1.example", "Odd", "!#$%&'*+-/=?^_`{|}~.x@Ex-1.Example"}}},
        HeaderCase{"InternationalDomainAsWritten",
                   "From: x@xn--bcher-kva.example\n",
                   {{"x@xn--bcher-kva.example", ""}}},
        HeaderCase{"NeverTheseFields",
                   "Message-ID: <id1@example.com>\nReferences: <id2@example.com>\n"
                   "In-Reply-To: <id3@example.com>\nReceived: from a by b for <r@example.com>; Mon\n"
                   "Return-Path: <rp@example.com>\nDelivered-To: d@example.com\nX-Sender: xs@example.com\n"
                   "Subject: write to s@example.com\n",
                   {}},
        HeaderCase{"FieldNamesInAnyCaseAndBlankBeforeColon",
                   "FROM: a@example.com\nreply-to : b@example.com\n",
                   {{"a@example.com", ""}, {"b@example.com", ""}}}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(MessageReader, EveryAddressFieldIsReadAndNamed) {
    // The nine address fields, in the order they appear here.
    const std::string header =
        "From: f@example.com\nTo: t@example.com\nCc: c@example.com\nBcc: b@example.com\n"
        "Reply-To: r@example.com\nSender: s@example.com\nResent-From: rf@example.com\n"
        "Resent-To: rt@example.com\nResent-Cc: rc@example.com\n";
    const std::vector<FoundAddress> found = readheader(header);
    const std::vector<Field> fields = {Field::from,       Field::to,       Field::cc,
                                       Field::bcc,        Field::replyto,  Field::sender,
                                       Field::resentfrom, Field::resentto, Field::resentcc};
    ASSERT_EQ(found.size(), fields.size());
    // Each found address carries the Field of its line, in header order.
    for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(found[i].field, fields[i]) << i;
}

TEST(MessageReader, HeaderEndsAtTheFirstBlankLine) {
    MessageReader reader;
    MessageAddresses out;
    // With the default reader (no bodies) the To line after the blank line is body text, so
    // neither b nor c is reported.
    reader.read("From: a@example.com\n\nTo: b@example.com\nwrite to c@example.com\n", out);
    ASSERT_EQ(out.addresses.size(), 1u);
    EXPECT_EQ(out.addresses[0].address, "a@example.com");
}

TEST(MessageReader, LineEndsOfEveryKindReadAlike) {
    // The first line is an mbox separator without a colon; it yields nothing, so two addresses are
    // expected.
    const std::string lf =
        "From x Mon\nTo: A <a@example.com>,\n b@example.com\nDate: Thu, 22 Aug 2002 07:36:16 -0400\n\nhi\n";
    std::string crlf, cr;
    // Each LF becomes CRLF in one copy and a bare CR in the other; the folded To line and the date
    // must come out identical in all three.
    for (const char c : lf) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    MessageReader reader;
    MessageAddresses a, b, c;
    reader.read(lf, a);
    reader.read(crlf, b);
    reader.read(cr, c);
    ASSERT_EQ(a.addresses.size(), 2u);
    EXPECT_EQ(a.addresses[0].name, "A");
    EXPECT_EQ(a.addresses, b.addresses);
    EXPECT_EQ(a.addresses, c.addresses);
    EXPECT_EQ(a.date, b.date);
    EXPECT_EQ(a.date, c.date);
}

TEST(MessageReader, DateOfTheFirstDateField) {
    struct DateCase {
        std::string header;
        std::optional<std::int64_t> date;
    };
    // Dates are Unix seconds in UTC: 07:36:16 -0400 and 12:36:16 +0100 are both 11:36:16 UTC,
    // hence the same 1030016176. Only the first Date field counts, so the Tuesday field in the
    // second case is ignored, and an unparsable or missing Date gives no value.
    const std::vector<DateCase> cases = {
        {"Date: Thu, 22 Aug 2002 07:36:16 -0400 (EDT)\n", 1030016176},
        {"Date: Mon, 2 Sep 2002 00:00:00 +0000\nDate: Tue, 3 Sep 2002 00:00:00 +0000\n", 1030924800},
        {"Date: 22 Aug 2002 12:36:16 +0100\n", 1030016176},
        {"Date: no date at all\n", std::nullopt},
        {"Subject: undated\n", std::nullopt},
    };
    MessageReader reader;
    MessageAddresses out;
    // out is reused, so a nullopt case following a dated one proves each read clears the date.
    for (const DateCase& c : cases) {
        reader.read(c.header + "From: a@example.com\n\n", out);
        EXPECT_EQ(out.date, c.date) << c.header;
    }
}

// The same reader over messages of different sizes: nothing of one message
// stays in the next one's result.
TEST(MessageReader, NothingCarriesOverBetweenMessages) {
    MessageReader reader;
    MessageAddresses out;
    reader.read(
        "From: One <one@example.com>\nTo: two@example.com, three@example.com\n"
        "Date: Mon, 2 Sep 2002 00:00:00 +0000\n\n",
        out);
    // Three addresses first; the next read must shrink the list to one, drop the name and the
    // date.
    ASSERT_EQ(out.addresses.size(), 3u);
    reader.read("To: four@example.com\n\n", out);
    ASSERT_EQ(out.addresses.size(), 1u);
    EXPECT_EQ(out.addresses[0].address, "four@example.com");
    EXPECT_EQ(out.addresses[0].name, "");
    EXPECT_FALSE(out.date);
    // A value seen before (the reader keeps recent ones) gives the same result.
    reader.read("Cc: One <one@example.com>\n\n", out);
    reader.read("Cc: One <one@example.com>\n\n", out);
    ASSERT_EQ(out.addresses.size(), 1u);
    EXPECT_EQ(out.addresses[0].name, "One");
    // The Cc value matches the first message's From text, so a kept result must still take the
    // field from the current line, not the one where the text was first seen.
    EXPECT_EQ(out.addresses[0].field, Field::cc);
}

// GMime would recurse once per nested group: a crafted header of endless
// groups is left unread instead of exhausting the stack, and said so.
TEST(MessageReader, EndlesslyNestedGroupsAreLeftUnread) {
    std::string nested;
    // 100000 nested group openings, far past any nesting the reader passes on.
    for (int i = 0; i < 100000; ++i) nested += "g:";
    MessageReader reader;
    MessageAddresses out;
    reader.read("From: a@example.com\nTo: " + nested +
                    "b@example.com\nCc: \"x:y:z\" (c:d) <@r1,@r2:c@example.com>\n\n",
                out);
    // Only the To field is counted unread; From before it and Cc after it still come out.
    EXPECT_EQ(out.unreadfields, 1);
    ASSERT_EQ(out.addresses.size(), 2u);
    EXPECT_EQ(out.addresses[0].address, "a@example.com");
    EXPECT_EQ(out.addresses[1].address, "c@example.com");
    // Colons inside the quoted name, the comment and the route do not count as nesting, and the
    // route is dropped from the address.
    EXPECT_EQ(out.addresses[1].name, "x:y:z");
    // Two sibling groups are not nested, so this field is read and the unread count returns to
    // zero.
    reader.read("To: One: a@example.com; , Two: b@example.com;\n\n", out);
    EXPECT_EQ(out.unreadfields, 0);
    EXPECT_EQ(out.addresses.size(), 2u);
}

// Concatenates text times times; used to build deep nesting and long fields.
std::string repeat(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// Keeps body addresses when body is true, header addresses otherwise, preserving order.
std::vector<std::string> addressesof(const MessageAddresses& out, bool body) {
    std::vector<std::string> found;
    for (const FoundAddress& a : out.addresses)
        if ((a.field == Field::body) == body) found.push_back(a.address);
    return found;
}

// However the nesting is dressed up, GMime never sees more colons in one
// call than groups may nest, on any path, and the rest of the message is
// read. (An unclosed quote or angle bracket once hid the colons from the
// reckoning while GMime read on.)
TEST(MessageReader, NestedGroupsNeverReachGmimeUnbounded) {
    const std::string deep = repeat("g:", 100000) + "deep@example.com";
    // The same deep nesting, bare, after an unclosed quote, inside an unclosed angle bracket,
    // after an unclosed comment, and between valid addresses.
    const std::vector<std::string> values = {
        deep,
        "\"" + deep,
        "a <b@example.com, " + deep,
        "(" + deep,
        "x@example.com, " + deep + ", y@example.com",
    };
    for (const bool bodies : {false, true}) {
        for (const std::string& value : values) {
            MessageReader reader({bodies});
            MessageAddresses out;
            reader.read("From: " + value + "\nTo: ok@example.com\n\nwrite to text@example.com\n", out);
            // Exactly one field is unread in every variant, whether or not bodies are read.
            EXPECT_EQ(out.unreadfields, 1) << value.substr(0, 24);
            const std::vector<std::string> header = addressesof(out, false);
            ASSERT_FALSE(header.empty());
            // The To field after the bad From is still read, so the reader recovers at the next
            // field.
            EXPECT_EQ(header.back(), "ok@example.com");
            // Body reading is unaffected by the unreadable header field.
            EXPECT_EQ(addressesof(out, true),
                      bodies ? std::vector<std::string>{"text@example.com"} : std::vector<std::string>{});
        }
    }
}

// Groups within groups are read however deep GMime may be given them, and
// left unread (and counted) only beyond that: never dropped unsaid.
TEST(MessageReader, GroupsAreReadToTheOneBoundAndCountedBeyond) {
    struct DepthCase {
        std::size_t depth;
        bool read;
    };
    // The bound lies between 256 and 257 nested groups: 256 is read whole, 257 is not.
    for (const DepthCase c : {DepthCase{1, true}, DepthCase{33, true}, DepthCase{100, true},
                              DepthCase{256, true}, DepthCase{257, false}, DepthCase{5000, false}}) {
        MessageReader reader;
        MessageAddresses out;
        // Each case closes every group it opens before the trailing address.
        reader.read("To: " + repeat("g:", c.depth) + "in@example.com" + repeat(";", c.depth) +
                        ", after@example.com\n\n",
                    out);
        const std::vector<std::string> expected =
            c.read ? std::vector<std::string>{"in@example.com", "after@example.com"}
                   : std::vector<std::string>{"after@example.com"};
        EXPECT_EQ(addressesof(out, false), expected) << c.depth;
        EXPECT_EQ(out.unreadfields, c.read ? 0 : 1) << c.depth;
    }
}

// GMime takes its texts as C strings: a NUL byte in a field is read as a
// blank, so it hides nothing after it, in the address fields, the date and
// the texts.
TEST(MessageReader, NulBytesHideNothing) {
    using namespace std::string_literals;
    // The s suffix makes a std::string literal, so the embedded NUL bytes stay part of the text
    // instead of ending it.
    const std::string message =
        "To: ok1@example.com, bad\0part, ok2@example.com\n"
        "Cc: \"Nul\0Name\" <ok3@example.com>\n"
        "Date: Mon, 2 Sep\0 2002 00:00:00 +0000\n"
        "Content-Type: text/plain;\0 charset=utf-8\n"
        "\n"
        "first@example.com\0second@example.com\n"s;
    MessageReader reader({true});
    MessageAddresses out;
    reader.read(message, out);
    // "bad part" is not a valid address once the NUL becomes a blank, so it is left out; the
    // addresses around it survive.
    EXPECT_EQ(addressesof(out, false),
              (std::vector<std::string>{"ok1@example.com", "ok2@example.com", "ok3@example.com"}));
    // Three header addresses and two body addresses.
    ASSERT_EQ(out.addresses.size(), 5u);
    EXPECT_EQ(out.addresses[2].name, "Nul Name");
    // The NUL inside the date reads as a blank, so the date still parses.
    EXPECT_EQ(out.date, 1030924800);
    // The body's NUL separates two addresses rather than cutting the text at the first.
    EXPECT_EQ(addressesof(out, true), (std::vector<std::string>{"first@example.com", "second@example.com"}));
}

// Messages inside messages are parsed by GMime with their headers: an
// address field there that GMime could not parse safely is renamed, the
// texts around it read.
TEST(MessageReader, EmbeddedMessagesWithUnsafeHeadersAreRead) {
    // The inner header holds deep groups, a To field of 2000 long addresses, and a 100000-digit
    // Date.
    const std::string message =
        "From: outer@example.com\n"
        "Content-Type: multipart/mixed; boundary=\"XX\"\n\n"
        "--XX\n"
        "Content-Type: message/rfc822\n\n"
        "From: " +
        repeat("g:", 100000) + "deep@example.com\n" +
        "To: " + repeat("n" + std::string(70, 'x') + "@example.com, ", 2000) +
        "\nDate: " + std::string(100000, '1') +
        "\nContent-Type: text/plain\n\n"
        "the inner text names inner@example.com\n"
        "--XX\n"
        "Content-Type: text/plain\n\n"
        "and the outer text outer.text@example.com\n"
        "--XX--\n";
    MessageReader reader({true});
    MessageAddresses out;
    reader.read(message, out);
    // Text in the embedded message and after it is read; the inner header's addresses are not
    // reported as body addresses.
    EXPECT_EQ(addressesof(out, true),
              (std::vector<std::string>{"inner@example.com", "outer.text@example.com"}));
    EXPECT_EQ(addressesof(out, false), std::vector<std::string>{"outer@example.com"});
    // Renamed inner fields are not counted as unread, since the reader never tries them.
    EXPECT_EQ(out.unreadfields, 0);
}

TEST(DefuseHeaderFields, RenamesOnlyWhatGmimeCouldNotParseSafely) {
    // One group deeper than maxcolons allows.
    const std::string deep = repeat("g:", maxcolons + 1) + "x@example.com";
    std::string body =
        "From: a@example.com\n"
        "to : " +
        deep +
        "\n"
        "Cc: a@example.com,\n " +
        deep +
        "\n"
        "Subject: " +
        deep +
        "\n"
        "Date: " +
        std::string(piecebytes + 1, '1') +
        "\n"
        "X-To: " +
        deep +
        "\n"
        " To: " +
        deep + "\n";
    const std::string before = body;
    // Three renamed: "to : " (any case, blank before the colon), Cc whose deep value is on a
    // folded line, and Date longer than piecebytes. From is fine, Subject and X-To are not address
    // fields, and " To:" starts with a blank, so it continues X-To.
    EXPECT_EQ(defuseheaderfields(body), 3u);
    std::string expected = before;
    // Renaming replaces only the first letter of the name with X (to becomes Xo, Date becomes
    // Xate), so the text keeps its length; +1 skips the newline.
    for (const std::string name : {"\nto : ", "\nCc: ", "\nDate: "}) expected[expected.find(name) + 1] = 'X';
    EXPECT_EQ(body, expected);
}

// MIME parts nested thousands deep: GMime follows them to its own bound,
// every text part up to there is read, and what lies deeper is counted.
TEST(MessageReader, DeeplyNestedPartsAreReadToGmimesBoundAndCountedBeyond) {
    // Builds depth+1 multiparts, each boundary bN holding one part that opens boundary bN+1, with
    // one text part innermost and no closing boundaries.
    const auto multiparts = [](std::size_t depth) {
        std::string m = "Content-Type: multipart/mixed; boundary=b0\n\n";
        for (std::size_t i = 0; i < depth; ++i)
            m += "--b" + std::to_string(i) + "\nContent-Type: multipart/mixed; boundary=b" +
                 std::to_string(i + 1) + "\n\n";
        return m + "--b" + std::to_string(depth) + "\nContent-Type: text/plain\n\ndeep.text@example.com\n";
    };
    // Builds depth message/rfc822 parts each wrapping the next, the innermost with a text body.
    const auto messages = [](std::size_t depth) {
        return "Content-Type: message/rfc822\n\n" +
               repeat("From: x@example.com\nContent-Type: message/rfc822\n\n", depth) +
               "From: y@example.com\n\ndeep.text@example.com\n";
    };
    struct NestCase {
        std::string message;
        bool read;
    };
    // 40 and 1000 levels are read; 5000 lies past the parser's bound for both kinds of nesting.
    const std::vector<NestCase> cases = {
        {multiparts(40), true},    {messages(40), true},    {multiparts(1000), true},
        {multiparts(5000), false}, {messages(5000), false},
    };
    MessageReader reader({true});
    for (const NestCase& c : cases) {
        MessageAddresses out;
        reader.read("From: a@example.com\n" + c.message, out);
        EXPECT_EQ(addressesof(out, true),
                  c.read ? std::vector<std::string>{"deep.text@example.com"} : std::vector<std::string>{})
            << c.message.size();
        // unreadparts is nonzero exactly when the deep text was not reached.
        EXPECT_EQ(out.unreadparts > 0, !c.read) << c.message.size();
    }
}

// A field far longer than mail has goes to GMime a piece at a time; every
// address comes out, in order, and the reader keeps little of it.
TEST(MessageReader, HugeFieldsAreReadWholeInBoundedMemory) {
    std::string to = "To: ";
    std::vector<std::string> expected;
    // Each name holds a comma inside quotes, so splitting the field must respect quoting across
    // the pieces it is read in.
    for (int i = 0; i < 40000; ++i) {
        expected.push_back("person" + std::to_string(i) + "@example.com");
        to += "\"Doe, J " + std::to_string(i) + "\" <" + expected.back() + ">, ";
    }
    MessageReader reader({true});
    MessageAddresses out;
    // The valid date is followed by 1 MiB of text and must still parse.
    reader.read(to + "\nDate: Mon, 2 Sep 2002 00:00:00 +0000 " + std::string(1 << 20, 'x') + "\n\n", out);
    EXPECT_EQ(addressesof(out, false), expected);
    // Entry 12345 checks that names stay paired with their addresses across pieces.
    EXPECT_EQ(out.addresses[12345].name, "Doe, J 12345");
    EXPECT_EQ(out.date, 1030924800);
    EXPECT_EQ(out.unreadfields, 0);
    // The result itself must account for at least one FoundAddress per address.
    EXPECT_GE(out.memoryused(), expected.size() * sizeof(FoundAddress));
    // Old Macintosh lines (read through a copy) and a long text.
    reader.read("To: small@example.com\r\r" + repeat("body.text@example.com\r", 100000), out);
    EXPECT_EQ(addressesof(out, true), std::vector<std::string>{"body.text@example.com"});
    reader.read("To: small@example.com\n\n", out);
    // After a small message the reader holds under 1 MiB, so buffers grown for the huge field are
    // not kept.
    EXPECT_LT(reader.memoryused(), std::size_t{1} << 20);
}

TEST(MessageReader, BodiesGiveTheAddressesOfTheTextsDecoded) {
    // Parts in quoted-printable Latin-1, base64 HTML, base64 octet-stream and an embedded message
    // test decoding before searching.
    const std::string message =
        "From: Sender <sender@example.com>\n"
        "MIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"XX\"\n\n"
        "--XX\n"
        "Content-Type: text/plain; charset=iso-8859-1\n"
        "Content-Transfer-Encoding: quoted-printable\n\n"
        "Write to caf=E9.owner=40example.com or to plain@example.org.\n"
        "--XX\n"
        "Content-Type: text/html; charset=utf-8\n"
        "Content-Transfer-Encoding: base64\n\n"
        "PGEgaHJlZj0ibWFpbHRvOmhpZGRlbiU0MGV4YW1wbGUubmV0P3N1YmplY3Q9aGkiPmxpbms8L2E+\n"
        "--XX\n"
        "Content-Type: application/octet-stream\n"
        "Content-Transfer-Encoding: base64\n\n"
        "YmluYXJ5QGV4YW1wbGUuY29t\n"
        "--XX\n"
        "Content-Type: message/rfc822\n\n"
        "From: inner@example.com\n\nthe inner text names inner.text@example.com\n"
        "--XX--\n";
    MessageReader reader({true});
    MessageAddresses out;
    reader.read(message, out);
    std::vector<std::string> body;
    for (const FoundAddress& a : out.addresses)
        if (a.field == Field::body) {
            body.push_back(a.address);
            // Body addresses never carry a name.
            EXPECT_EQ(a.name, "");
        }
    // "caf=E9.owner" decodes to a non-ASCII local part: only its ASCII tail
    // can be an address; the octet-stream part is not text.
    EXPECT_EQ(body, (std::vector<std::string>{"owner@example.com", "plain@example.org", "hidden@example.net",
                                              "inner.text@example.com"}));
    ASSERT_FALSE(out.addresses.empty());
    EXPECT_EQ(out.addresses[0].address, "sender@example.com");

    // A reader with default options reports only the outer sender, not the embedded message's
    // From.
    MessageReader headersonly;
    headersonly.read(message, out);
    EXPECT_EQ(out.addresses.size(), 1u);
}

TEST(MessageReader, ReadersOnSeveralThreadsAgreeWithOne) {
    std::vector<std::string> messages;
    // Names repeat every 17 messages and addresses every 23, so values the reader keeps from
    // earlier messages are hit repeatedly.
    for (int i = 0; i < 300; ++i)
        messages.push_back("From: =?UTF-8?Q?Person_" + std::to_string(i % 17) + "_=C3=A9?= <p" +
                           std::to_string(i % 23) + "@example.com>\nTo: list@example.org, \x93Q\x94 <q" +
                           std::to_string(i) +
                           "@example.com>\nDate: Mon, 2 Sep 2002 00:00:" + std::to_string(10 + i % 50) +
                           " +0000\n\nbody q" + std::to_string(i) + "@example.net\n");
    // Each call builds its own reader, so threads share only the read-only messages vector.
    const auto readeverything = [&](std::vector<MessageAddresses>& results) {
        MessageReader reader({true});
        results.resize(messages.size());
        for (std::size_t i = 0; i < messages.size(); ++i) reader.read(messages[i], results[i]);
    };
    std::vector<MessageAddresses> single;
    readeverything(single);
    // Sized before threads start, so each thread's reference to its own vector stays valid.
    std::vector<std::vector<MessageAddresses>> parallel(4);
    std::vector<std::thread> threads;
    for (auto& results : parallel) threads.emplace_back([&] { readeverything(results); });
    for (auto& t : threads) t.join();
    for (const auto& results : parallel)
        for (std::size_t i = 0; i < messages.size(); ++i) {
            EXPECT_EQ(results[i].addresses, single[i].addresses);
            EXPECT_EQ(results[i].date, single[i].date);
        }
    // Message 5 gives its From, two To addresses and its body address.
    EXPECT_EQ(single[5].addresses.size(), 4u);
}

TEST(TidyName, SpacesQuotesAndBrokenUtf8) {
    // Runs of blanks, tabs and line ends collapse into one space and ends are trimmed.
    EXPECT_EQ(tidyname("  John \t\r\n  Smith ", "j@example.com"), "John Smith");
    // A name that is only the address, even in brackets, quotes or other case, becomes empty.
    EXPECT_EQ(tidyname("<J@Example.com>", "j@example.com"), "");
    EXPECT_EQ(tidyname("\" 'j@example.com' \"", "j@example.com"), "");
    // A name with more than the address is kept unchanged.
    EXPECT_EQ(tidyname("j@example.com (work)", "j@example.com"), "j@example.com (work)");
    // An invalid byte is replaced; the text around it survives.
    const std::string repaired = tidyname("bad \xff byte", "j@example.com");
    EXPECT_EQ(repaired.substr(0, 4), "bad ");
    EXPECT_EQ(repaired.substr(repaired.size() - 5), " byte");
    EXPECT_EQ(repaired.find('\xff'), std::string::npos);
    // Bytes that are no UTF-8 are read as Windows-1252, as the exports read
    // them: the Latin text the sender meant, not replacement characters.
    EXPECT_EQ(tidyname("Ren\xe9 \x93R\x94 M\xfcller", "r@example.com"),
              "Ren\u00e9 \u201cR\u201d M\u00fcller");
    // Valid UTF-8 and a stray Windows-1252 byte in one name are each read their own way.
    EXPECT_EQ(tidyname("J\xc3\xbcrgen \xfc", "j@example.com"), "J\u00fcrgen \u00fc");
}

}  // namespace
}  // namespace pellacot::mail
