#include "mail/messagereader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace pellacot::mail {
namespace {

struct Expected {
    std::string address;
    std::string name;
    std::string written = "";  // when it differs from address
};

struct HeaderCase {
    const char* name;
    std::string header;  // one or more header lines, LF ends
    std::vector<Expected> expected;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class AddressHeaders : public ::testing::TestWithParam<HeaderCase> {};

std::vector<FoundAddress> readheader(const std::string& header, bool bodies = false) {
    MessageReader reader({bodies});
    MessageAddresses out;
    reader.read(header + "\nbody\n", out);
    return out.addresses;
}

TEST_P(AddressHeaders, GivesTheAddressesWithTheirNames) {
    const HeaderCase& c = GetParam();
    const std::vector<FoundAddress> found = readheader(c.header);
    ASSERT_EQ(found.size(), c.expected.size()) << c.header;
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].address, c.expected[i].address) << i;
        EXPECT_EQ(found[i].name, c.expected[i].name) << i;
        EXPECT_EQ(found[i].written,
                  c.expected[i].written.empty() ? c.expected[i].address : c.expected[i].written)
            << i;
    }
}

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
    const std::string header =
        "From: f@example.com\nTo: t@example.com\nCc: c@example.com\nBcc: b@example.com\n"
        "Reply-To: r@example.com\nSender: s@example.com\nResent-From: rf@example.com\n"
        "Resent-To: rt@example.com\nResent-Cc: rc@example.com\n";
    const std::vector<FoundAddress> found = readheader(header);
    const std::vector<Field> fields = {Field::from,       Field::to,       Field::cc,
                                       Field::bcc,        Field::replyto,  Field::sender,
                                       Field::resentfrom, Field::resentto, Field::resentcc};
    ASSERT_EQ(found.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(found[i].field, fields[i]) << i;
}

TEST(MessageReader, HeaderEndsAtTheFirstBlankLine) {
    MessageReader reader;
    MessageAddresses out;
    reader.read("From: a@example.com\n\nTo: b@example.com\nwrite to c@example.com\n", out);
    ASSERT_EQ(out.addresses.size(), 1u);
    EXPECT_EQ(out.addresses[0].address, "a@example.com");
}

TEST(MessageReader, LineEndsOfEveryKindReadAlike) {
    const std::string lf =
        "From x Mon\nTo: A <a@example.com>,\n b@example.com\nDate: Thu, 22 Aug 2002 07:36:16 -0400\n\nhi\n";
    std::string crlf, cr;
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
    const std::vector<DateCase> cases = {
        {"Date: Thu, 22 Aug 2002 07:36:16 -0400 (EDT)\n", 1030016176},
        {"Date: Mon, 2 Sep 2002 00:00:00 +0000\nDate: Tue, 3 Sep 2002 00:00:00 +0000\n", 1030924800},
        {"Date: 22 Aug 2002 12:36:16 +0100\n", 1030016176},
        {"Date: no date at all\n", std::nullopt},
        {"Subject: undated\n", std::nullopt},
    };
    MessageReader reader;
    MessageAddresses out;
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
    EXPECT_EQ(out.addresses[0].field, Field::cc);
}

// GMime would recurse once per nested group: a crafted header of endless
// groups is left unread instead of exhausting the stack, and said so.
TEST(MessageReader, EndlesslyNestedGroupsAreLeftUnread) {
    std::string nested;
    for (int i = 0; i < 100000; ++i) nested += "g:";
    MessageReader reader;
    MessageAddresses out;
    reader.read("From: a@example.com\nTo: " + nested +
                    "b@example.com\nCc: \"x:y:z\" (c:d) <@r1,@r2:c@example.com>\n\n",
                out);
    EXPECT_EQ(out.unreadfields, 1);
    ASSERT_EQ(out.addresses.size(), 2u);
    EXPECT_EQ(out.addresses[0].address, "a@example.com");
    EXPECT_EQ(out.addresses[1].address, "c@example.com");
    EXPECT_EQ(out.addresses[1].name, "x:y:z");
    reader.read("To: One: a@example.com; , Two: b@example.com;\n\n", out);
    EXPECT_EQ(out.unreadfields, 0);
    EXPECT_EQ(out.addresses.size(), 2u);
}

TEST(MessageReader, BodiesGiveTheAddressesOfTheTextsDecoded) {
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
            EXPECT_EQ(a.name, "");
        }
    // "caf=E9.owner" decodes to a non-ASCII local part: only its ASCII tail
    // can be an address; the octet-stream part is not text.
    EXPECT_EQ(body, (std::vector<std::string>{"owner@example.com", "plain@example.org", "hidden@example.net",
                                              "inner.text@example.com"}));
    ASSERT_FALSE(out.addresses.empty());
    EXPECT_EQ(out.addresses[0].address, "sender@example.com");

    MessageReader headersonly;
    headersonly.read(message, out);
    EXPECT_EQ(out.addresses.size(), 1u);
}

TEST(MessageReader, ReadersOnSeveralThreadsAgreeWithOne) {
    std::vector<std::string> messages;
    for (int i = 0; i < 300; ++i)
        messages.push_back("From: =?UTF-8?Q?Person_" + std::to_string(i % 17) + "_=C3=A9?= <p" +
                           std::to_string(i % 23) + "@example.com>\nTo: list@example.org, \x93Q\x94 <q" +
                           std::to_string(i) +
                           "@example.com>\nDate: Mon, 2 Sep 2002 00:00:" + std::to_string(10 + i % 50) +
                           " +0000\n\nbody q" + std::to_string(i) + "@example.net\n");
    const auto readeverything = [&](std::vector<MessageAddresses>& results) {
        MessageReader reader({true});
        results.resize(messages.size());
        for (std::size_t i = 0; i < messages.size(); ++i) reader.read(messages[i], results[i]);
    };
    std::vector<MessageAddresses> single;
    readeverything(single);
    std::vector<std::vector<MessageAddresses>> parallel(4);
    std::vector<std::thread> threads;
    for (auto& results : parallel) threads.emplace_back([&] { readeverything(results); });
    for (auto& t : threads) t.join();
    for (const auto& results : parallel)
        for (std::size_t i = 0; i < messages.size(); ++i) {
            EXPECT_EQ(results[i].addresses, single[i].addresses);
            EXPECT_EQ(results[i].date, single[i].date);
        }
    EXPECT_EQ(single[5].addresses.size(), 4u);
}

TEST(TidyName, SpacesQuotesAndBrokenUtf8) {
    EXPECT_EQ(tidyname("  John \t\r\n  Smith ", "j@example.com"), "John Smith");
    EXPECT_EQ(tidyname("<J@Example.com>", "j@example.com"), "");
    EXPECT_EQ(tidyname("\" 'j@example.com' \"", "j@example.com"), "");
    EXPECT_EQ(tidyname("j@example.com (work)", "j@example.com"), "j@example.com (work)");
    const std::string repaired = tidyname("bad \xff byte", "j@example.com");
    EXPECT_EQ(repaired.substr(0, 4), "bad ");
    EXPECT_EQ(repaired.substr(repaired.size() - 5), " byte");
    EXPECT_EQ(repaired.find('\xff'), std::string::npos);
}

}  // namespace
}  // namespace pellacot::mail
