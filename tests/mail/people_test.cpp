// People mode's rules, each on a table of cases: the addresses of programs,
// what marks automatic and list mail, rewritten list senders, Sent folders,
// names; then whole small archives read by the real reader, for the verdict
// on each kind of address and for finding the owner.

#include "mail/people.hpp"
#include "mail/contacttable.hpp"
#include "mail/messagereader.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace pellacot::mail {
namespace {

// Every table's case is shown by its name.
template <class Row>
requires requires(const Row& c) { c.name; }
// GoogleTest prints a parameter through a PrintTo it finds beside the parameter's type. The
// requires clause admits only rows that have a name member, so each table row prints as its name
// (an address, a folder or a case title) rather than as raw bytes. Every table struct below has
// such a member.
void PrintTo(const Row& c, std::ostream* os) { *os << c.name; }

// ---- What a name alone says: programs' addresses, Sent folders ----

// A rule that judges a name alone, a case of it, and whether it holds.
struct Said {
    // A plain function pointer, so that isrobotaddress and issentfolder, which both take a
    // string_view and return bool, can share one fixture and one test body. Each row picks its own
    // rule.
    bool (*rule)(std::string_view);
    // The text handed to the rule. It is also what PrintTo shows, so a failing row names the
    // address or folder it judged.
    const char* name;
    // The answer the row expects from the rule.
    bool yes;
};

// An empty fixture. TestWithParam supplies GetParam, and the two instantiations below feed it
// rows.
class NameRules : public ::testing::TestWithParam<Said> {};

// The whole test is one call compared with the expected bool, so every row of both tables runs
// this same body.
TEST_P(NameRules, HoldForTheNamesTheyAreMeantFor) {
    EXPECT_EQ(GetParam().rule(GetParam().name), GetParam().yes);
}

// The local parts of programs' addresses.
const Said robotaddresses[] = {
    {isrobotaddress, "noreply@gitforge.example", true},
    {isrobotaddress, "no-reply@social.example", true},
    {isrobotaddress, "No_Reply@x.example", true},
    {isrobotaddress, "donotreply@forum.example", true},
    {isrobotaddress, "do-not-reply@ship.example", true},
    {isrobotaddress, "do_not_reply@ship.example", true},
    {isrobotaddress, "MAILER-DAEMON@mx.example", true},
    {isrobotaddress, "postmaster@mx.example", true},
    {isrobotaddress, "bounce@x.example", true},
    {isrobotaddress, "bounces+1234-abc=dana.example@mailer.example", true},
    {isrobotaddress, "bounce123abc@mailer.example", true},
    {isrobotaddress, "notification@bank.example", true},
    {isrobotaddress, "notifications@bank.example", true},
    {isrobotaddress, "calendar-notification@cal.example", true},
    {isrobotaddress, "alerts@monitor.example", true},
    {isrobotaddress, "security.alerts@bank.example", true},
    {isrobotaddress, "newsletter@digest.example", true},
    {isrobotaddress, "news@shop.example", true},
    {isrobotaddress, "company-news@shop.example", true},
    {isrobotaddress, "news.letter@shop.example", true},
    {isrobotaddress, "hiking-bounces@lists.example", true},
    {isrobotaddress, "hiking-owner@lists.example", true},
    {isrobotaddress, "hiking-request@lists.example", true},
    {isrobotaddress, "hiking-admin@lists.example", true},
    {isrobotaddress, "owner-hiking@lists.example", true},
    {isrobotaddress, "github-noreply@x.example", true},
    // People, and the words inside other words.
    {isrobotaddress, "info@joinery.example", false},
    {isrobotaddress, "anna.newsome@mail.example", false},
    {isrobotaddress, "newsom@mail.example", false},
    {isrobotaddress, "alertson@mail.example", false},
    {isrobotaddress, "bob.owner@mail.example", false},
    {isrobotaddress, "shopowner@mail.example", false},
    {isrobotaddress, "admin.jones@mail.example", false},
    {isrobotaddress, "reply@mail.example", false},
    {isrobotaddress, "no.one@mail.example", false},
    {isrobotaddress, "dana@whitfield.example", false},
    {isrobotaddress, "prvs=12345abc=bob@mail.example", false},
    {isrobotaddress, "srs0=hash=tt=home.example=bob@fwd.example", false},
};

// Sent folders, by the names mail programs give them.
const Said sentfolders[] = {
    {issentfolder, "Sent", true},
    {issentfolder, "sent", true},
    {issentfolder, ".Sent", true},
    {issentfolder, "Sent.mbox", true},
    {issentfolder, "Sent Items.dbx", true},
    {issentfolder, "Sent Items", true},
    {issentfolder, "Sent Messages", true},
    {issentfolder, "[Gmail]/Sent Mail", true},
    {issentfolder, "INBOX.Sent", true},
    {issentfolder, ".INBOX.Sent", true},
    {issentfolder, "Outbox", true},
    {issentfolder, "Éléments envoyés", true},
    {issentfolder, "Top of Personal Folders/Éléments envoyés", true},
    {issentfolder, "Gesendete Objekte", true},
    {issentfolder, "Gesendet", true},
    {issentfolder, "Elementos enviados", true},
    {issentfolder, "Posta inviata", true},
    {issentfolder, "Verzonden items", true},
    {issentfolder, "Skickat", true},
    {issentfolder, "Отправленные", true},
    {issentfolder, "送信済みアイテム", true},
    {issentfolder, "보낸 편지함", true},
    {issentfolder, "已发送", true},
    {issentfolder, "Gönderilmiş Öğeler", true},
    {issentfolder, "Wysłane", true},
    // Not sent mail.
    {issentfolder, "Inbox", false},
    {issentfolder, "Inbox.mbox", false},
    {issentfolder, "Sentinel", false},
    {issentfolder, "Presentations", false},
    {issentfolder, "Sent to me", false},
    {issentfolder, "", false},
    {issentfolder, "Drafts", false},
    {issentfolder, "Sent/Archive", false},
};

// The robot table's false rows pin down whole-word matching: newsome, alertson, shopowner and
// admin.jones must not count as news, alerts, owner or admin. Signed forms such as prvs= and srs0=
// stay people, while list-style -bounces, -owner and -request and an owner- prefix count as
// programs.
INSTANTIATE_TEST_SUITE_P(RobotAddresses, NameRules, ::testing::ValuesIn(robotaddresses));
// The same fixture again under a second prefix. The Sent table expects folder paths, mbox and dbx
// suffixes and several languages to match, while Sentinel, Presentations, "Sent to me", the empty
// name and "Sent/Archive" do not.
INSTANTIATE_TEST_SUITE_P(SentFolders, NameRules, ::testing::ValuesIn(sentfolders));

// ---- What the header says: the reader's marks and the rules on them ----

struct Marking {
    // Names the row in test output through PrintTo.
    const char* name;
    std::string fields;  // header lines before the common ones
    // Whether isautomated should hold on the marks the reader collects from this header.
    bool automated;
    // Whether islisttraffic should hold on those same marks.
    bool list;
};

// Reads one message with the options that make the reader collect marks. ReadOnlyWhenAsked shows
// that a default reader leaves them empty. The result is returned by value, so each call starts
// from a fresh MessageAddresses.
MessageAddresses readmessage(const std::string& text) {
    MessageReader reader(ReaderOptions{false, true});
    MessageAddresses found;
    reader.read(text, found);
    return found;
}

// Rows are Marking cases; PrintTo shows their name.
class Marks : public ::testing::TestWithParam<Marking> {};

// The row's extra header lines come first, then a fixed From, To and Subject, a blank line and a
// body. Each row therefore differs from "Plain" only by the lines it adds.
TEST_P(Marks, AutomaticAndListMail) {
    const MessageAddresses found = readmessage(GetParam().fields +
                                               "From: Sam <sam@mail.example>\r\nTo: dana@home.example\r\n"
                                               "Subject: hello\r\n\r\nbody\r\n");
    // isautomated and islisttraffic look only at the marks, never at the addresses, so the From
    // address here cannot sway them.
    EXPECT_EQ(isautomated(found.marks), GetParam().automated);
    EXPECT_EQ(islisttraffic(found.marks), GetParam().list);
    // Exactly the From and To addresses. In the ListPost row the header holds a mailto address,
    // and in the return-path rows an address too, yet the count must stay 2. The mark headers feed
    // only the marks.
    ASSERT_EQ(found.addresses.size(), 2u) << "the marks take nothing from the addresses";
}

// Each row states what one header does on its own. "Auto-Submitted: no" marks nothing, in any case
// of the field name. "Precedence: list" is list mail, not automatic. An empty Return-Path or a
// bounces+ one is automatic, while a person's or a prvs-signed one is not. A delivery-status
// report is automatic. A List-Id folded over three lines still marks list mail.
INSTANTIATE_TEST_SUITE_P(
    Table, Marks,
    ::testing::Values(
        Marking{"Plain", "", false, false},
        Marking{"AutoSubmittedAutoReplied", "Auto-Submitted: auto-replied\r\n", true, false},
        Marking{"AutoSubmittedAutoGenerated", "Auto-Submitted: auto-generated (x)\r\n", true, false},
        Marking{"AutoSubmittedNo", "Auto-Submitted: no\r\n", false, false},
        Marking{"AutoSubmittedNoInCapitals", "AUTO-SUBMITTED: No\r\n", false, false},
        Marking{"XAutoreply", "X-Autoreply: yes\r\n", true, false},
        Marking{"PrecedenceBulk", "Precedence: bulk\r\n", true, false},
        Marking{"PrecedenceJunk", "Precedence: junk\r\n", true, false},
        Marking{"PrecedenceAutoReply", "Precedence: auto_reply\r\n", true, false},
        Marking{"PrecedenceList", "Precedence: list\r\n", false, true},
        Marking{"PrecedenceFirstClass", "Precedence: first-class\r\n", false, false},
        Marking{"ListId", "List-Id: Hiking Club <hiking.lists.example>\r\n", false, true},
        Marking{"ListUnsubscribe", "List-Unsubscribe: <mailto:unsub@shop.example>\r\n", false, true},
        Marking{"ListPost", "List-Post: <mailto:hiking@lists.example>\r\n", false, true},
        Marking{"NullReturnPath", "Return-Path: <>\r\n", true, false},
        Marking{"BounceReturnPath", "Return-Path: <bounces+77-x=home.example@mailer.example>\r\n", true,
                false},
        Marking{"PersonsReturnPath", "Return-Path: <sam@mail.example>\r\n", false, false},
        Marking{"SignedReturnPath", "Return-Path: <prvs=0123abcd=sam@mail.example>\r\n", false, false},
        Marking{"DeliveryReport",
                "Content-Type: multipart/report; report-type=delivery-status; boundary=b\r\n", true, false},
        Marking{"FoldedListHeader", "List-Id:\r\n Hiking Club\r\n <hiking.lists.example>\r\n", false, true}));

// The reader looks for the marks only when asked: contacts mode without
// people mode pays nothing for them.
TEST(Marks, ReadOnlyWhenAsked) {
    // Three mark headers and a From in one header. This gives both readers the same input, so any
    // difference comes from the options alone.
    const std::string text =
        "Auto-Submitted: auto-replied\r\nList-Post: <mailto:Hiking@Lists.example>\r\nReturn-Path: <>\r\n"
        "From: sam@mail.example\r\n\r\n";
    // A default-constructed reader, with none of the options readmessage passes.
    MessageReader plain;
    MessageAddresses found;
    plain.read(text, found);
    // Compared with a value-initialised MessageSignals: with marks not asked for, not one field is
    // set, though the header carries all three.
    EXPECT_EQ(found.marks, MessageSignals{});
    // found is overwritten by the reader that does collect marks.
    found = readmessage(text);
    EXPECT_TRUE(found.marks.autosubmitted);
    EXPECT_TRUE(found.marks.nullreturnpath);
    EXPECT_EQ(found.marks.listpost, "hiking@lists.example");
}

// ---- Rewritten senders and names ----

TEST(RewrittenSender, OnlyAListsViaName) {
    // Only the list flag is set by hand. isrewrittensender needs list mail and nothing else from
    // the marks.
    MessageSignals list;
    list.list = true;
    // The "X via Y" display name that a list puts on a poster's mail counts only when the message
    // is list mail.
    EXPECT_TRUE(isrewrittensender("Bob Feir via Hiking Club", list));
    EXPECT_TRUE(isrewrittensender("'Bob Feir' via Hiking Club", list));
    // A list name without "via" is the list itself, not a rewritten poster.
    EXPECT_FALSE(isrewrittensender("Hiking Club", list));
    // The same kind of name without the list flag is not rewritten: the name alone is not enough.
    EXPECT_FALSE(isrewrittensender("Bob via Hiking Club", MessageSignals{})) << "not list mail";
    // "via" must stand as its own word. It appears inside "Olivia" and at the start of "Viana",
    // and neither counts.
    EXPECT_FALSE(isrewrittensender("Olivia Viana", list));
}

// A raw display name, the address it came with, and the name cleanname is expected to return.
struct Cleaning {
    const char* name;
    const char* address;
    const char* clean;
};

// Rows are Cleaning cases, printed by their raw name.
class CleanNames : public ::testing::TestWithParam<Cleaning> {};

// cleanname takes the address as well, because a name that is only an address, this one or any
// other, is dropped to the empty string.
TEST_P(CleanNames, WhatMailProgramsAdd) {
    EXPECT_EQ(cleanname(GetParam().name, GetParam().address), GetParam().clean);
}

// Surrounding spaces and a pair of single quotes are stripped, even inside double quotes. An
// apostrophe inside a name or a lone leading one is kept, as is "Last, First". Any bare or
// bracketed address, matching case-insensitively or not, gives "", but an address inside other
// words stays. "''" leaves nothing.
INSTANTIATE_TEST_SUITE_P(Table, CleanNames,
                         ::testing::Values(Cleaning{"'Bryan Feir'", "b@x.example", "Bryan Feir"},
                                           Cleaning{"  'Bryan Feir'  ", "b@x.example", "Bryan Feir"},
                                           Cleaning{"\"'Bryan Feir'\"", "b@x.example", "Bryan Feir"},
                                           Cleaning{"Feir, Bryan", "b@x.example", "Feir, Bryan"},
                                           Cleaning{"O'Brien", "o@x.example", "O'Brien"},
                                           Cleaning{"'Tis Me", "t@x.example", "'Tis Me"},
                                           Cleaning{"b@x.example", "b@x.example", ""},
                                           Cleaning{"'B@X.example'", "b@x.example", ""},
                                           Cleaning{"bob@work.example", "bob@home.example", ""},
                                           Cleaning{"<bob@work.example>", "bob@home.example", ""},
                                           Cleaning{"Bob at work (bob@work.example)", "bob@home.example",
                                                    "Bob at work (bob@work.example)"},
                                           Cleaning{"''", "b@x.example", ""}));

// ---- The verdict, on its facts ----

struct Judging {
    // Names the row through PrintTo.
    const char* name;
    // The facts about one address that judgeperson weighs, built with facts() below.
    PersonFacts facts;
    // The verdict those facts are expected to give.
    Verdict verdict;
};

// Rows are Judging cases.
class Judge : public ::testing::TestWithParam<Judging> {};

// judgeperson sees only the facts, so each row isolates one step in the order of the rules.
TEST_P(Judge, TheRulesInTheirOrder) { EXPECT_EQ(judgeperson(GetParam().facts), GetParam().verdict); }

// Gives the boolean positions of PersonFacts names at each row. Its arguments are passed straight
// through in the aggregate's order: address, owner, ownerwrote, wroteowner, list, automated,
// plain.
PersonFacts facts(const char* address, bool owner, bool ownerwrote, bool wroteowner, bool list,
                  bool automated, bool plain) {
    return PersonFacts{address, owner, ownerwrote, wroteowner, list, automated, plain};
}

// The rows show the order. Owner wins over everything. The owner having written to an address wins
// even over a robot address or a list. Writing to the owner loses to a robot local part such as
// noreply. Seen only in list mail gives list, and only in automatic mail gives automated. Seen in
// plain mail as well, with no tie to the owner, gives others even when list and automated also
// hold.
INSTANTIATE_TEST_SUITE_P(
    Table, Judge,
    ::testing::Values(
        Judging{"OwnerEvenWrittenTo", facts("dana@x.example", true, true, true, false, false, true),
                Verdict::owner},
        Judging{"OwnerWroteToIt", facts("bob@x.example", false, true, false, false, false, true),
                Verdict::ownerwrote},
        Judging{"OwnerWroteToARobot", facts("noreply@x.example", false, true, false, false, true, false),
                Verdict::ownerwrote},
        Judging{"OwnerPostedToTheList", facts("hiking@lists.example", false, true, false, true, false, false),
                Verdict::ownerwrote},
        Judging{"WroteToTheOwner", facts("sam@x.example", false, false, true, false, false, true),
                Verdict::wroteowner},
        Judging{"ARobotThatWroteToTheOwner",
                facts("noreply@x.example", false, false, true, false, false, true), Verdict::automated},
        Judging{"OnlyInListMail", facts("poster@x.example", false, false, false, true, false, false),
                Verdict::list},
        Judging{"OnlyInAutomaticMail", facts("sam@x.example", false, false, false, false, true, false),
                Verdict::automated},
        Judging{"InOthersMail", facts("cc@x.example", false, false, false, true, true, true),
                Verdict::others}));

// ---- Whole archives, read by the reader ----

struct Mail {
    // The folder the message was read from, handed to Correspondence so Sent folders can be
    // recognised.
    std::string folder;
    // The whole message text, header and body.
    std::string text;
};

// The owner's address in every archive below that has one.
const std::string dana = "dana@home.example";

// Builds a small CRLF message: From, To, any extra header lines, Date, Subject, a blank line and a
// one-line body. The extra lines go before Date, so list headers land inside the header. The
// default date is the same for every message, so only the name tests, which pass on(day), order
// messages by date.
std::string mail(const std::string& from, const std::string& to, const std::string& more = "",
                 const std::string& date = "Mon, 6 Jan 2020 10:00:00 +0000") {
    return "From: " + from + "\r\nTo: " + to + "\r\n" + more + "Date: " + date +
           "\r\nSubject: x\r\n\r\nbody\r\n";
}

// What judge returns for one archive.
struct Judged {
    // Keyed by contact address, filled from tally's output in contact order.
    std::map<std::string, Verdict> verdicts;
    // The contacts themselves, keyed the same way, for their counts and chosen name.
    std::map<std::string, Contact> contacts;
    // The owner that findowner settled on, with its addresses, source and folders.
    Owner owner;
};

// Runs the pipeline over the archive. Each message is read, then the table and the correspondence
// both begin a message, each address goes into the table and its index into the correspondence,
// and the correspondence ends the message. After all messages the owner is found, and then every
// contact is tallied.
Judged judge(const std::vector<Mail>& mails, const std::vector<std::string>& given = {}) {
    // Marks are collected, because correspondence.beginmessage needs them to tell automatic and
    // list mail.
    MessageReader reader(ReaderOptions{false, true});
    ContactTable table;
    Correspondence correspondence;
    MessageAddresses found;
    for (const Mail& m : mails) {
        reader.read(m.text, found);
        // The message's date goes to the table before any address of it, so name choices can
        // prefer later messages.
        table.beginmessage(found.date);
        // The marks and folder are set per message before the occurrences that depend on them.
        correspondence.beginmessage(found.marks, m.folder);
        // Each address is added to the table first. The index it returns is what the
        // correspondence files the occurrence under, so the two stay aligned by contact index.
        for (const FoundAddress& a : found.addresses)
            correspondence.addoccurrence(
                table.addoccurrence(a.address, contactname(a, found.marks), a.field == Field::from).index,
                a.field);
        // Closes the message so that its occurrences are counted together: an address twice in one
        // message counts once, as CountsMessagesFromThemAndFromTheOwner expects.
        correspondence.endmessage();
    }
    Judged judged;
    // findowner and tally take the same contacts vector, so verdict i belongs to contacts[i].
    std::vector<Contact> contacts = table.contacts();
    // With given empty, the owner is found from the archive. Otherwise the given addresses decide,
    // as the given case in WithoutASentFolderTheAddressesInMostMail shows.
    judged.owner = correspondence.findowner(given, contacts);
    std::vector<Verdict> verdicts;
    // Fills verdicts with one entry per contact, in the vector's order. The loop below relies on
    // that length.
    correspondence.tally(judged.owner, contacts, &verdicts);
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        judged.verdicts[contacts[i].address] = verdicts[i];
        judged.contacts[contacts[i].address] = contacts[i];
    }
    return judged;
}

// The archive every case adds its messages to: the owner wrote to Bob from
// the Sent folder, and Bob answered.
std::vector<Mail> base() {
    // The owner wrote to Bob from a folder named Sent and Bob answered. Every PeopleRules case
    // thus finds dana from the Sent folder and has Bob as someone she wrote to.
    return {{"Sent", mail("Dana <" + dana + ">", "Bob <bob@mail.example>")},
            {"Inbox", mail("Bob Feir <bob@mail.example>", dana)}};
}

// Names the row through PrintTo.
struct Case {
    const char* name;
    // Messages appended after base()'s two.
    std::vector<Mail> added;
    // The address whose verdict the row checks.
    const char* address;
    Verdict verdict;
};

// Rows are Case entries.
class PeopleRules : public ::testing::TestWithParam<Case> {};

TEST_P(PeopleRules, TheVerdictOnEachKindOfAddress) {
    std::vector<Mail> mails = base();
    mails.insert(mails.end(), GetParam().added.begin(), GetParam().added.end());
    const Judged judged = judge(mails);
    // The added messages must never move the owner away from dana, or the verdicts below would be
    // judged against someone else.
    ASSERT_EQ(judged.owner.addresses, std::vector<std::string>{dana});
    const auto at = judged.verdicts.find(GetParam().address);
    // ASSERT rather than EXPECT, so a missing address stops before the end iterator is
    // dereferenced.
    ASSERT_NE(at, judged.verdicts.end()) << GetParam().address << " was never read";
    EXPECT_EQ(at->second, GetParam().verdict);
}

// A list's header block: List-Id, List-Post, Precedence: list, and a -bounces Sender. Passed as
// the extra lines to mail(), it makes a message list mail.
const std::string lists =
    "List-Id: Hiking Club <hiking.lists.example>\r\nList-Post: <mailto:hiking@lists.example>\r\n"
    "Precedence: list\r\nSender: hiking-bounces@lists.example\r\n";

// Notable rows: an address the owner wrote to stays ownerwrote even when it sends an auto-reply. A
// stranger's auto-reply is automated. The Reply-To of automatic mail is automated, while a
// person's Reply-To wrote to the owner. Someone in others' Cc is others until the owner replies to
// all. The owner's Bcc and Resent-To count as written by her. The list's -bounces Sender is
// automated.
INSTANTIATE_TEST_SUITE_P(
    Table, PeopleRules,
    ::testing::Values(
        Case{"TheOwnerWroteTo", {}, "bob@mail.example", Verdict::ownerwrote},
        Case{"TheOwnerIsNoContact", {}, "dana@home.example", Verdict::owner},
        Case{"AOneWaySender",
             {{"Inbox", mail("Sam <sam@mail.example>", dana)}},
             "sam@mail.example",
             Verdict::wroteowner},
        Case{"AOneWaySenderWithTheOwnerInCc",
             {{"Inbox", mail("sam@mail.example", "kim@mail.example", "Cc: " + dana + "\r\n")}},
             "sam@mail.example",
             Verdict::wroteowner},
        Case{"TheOwnerOnlyInBcc",
             {{"Inbox", mail("Spam <sam@spam.example>", "undisclosed-recipients:;")}},
             "sam@spam.example",
             Verdict::others},
        Case{"AutoSubmitted",
             {{"Inbox", mail("sam@mail.example", dana, "Auto-Submitted: auto-generated\r\n")}},
             "sam@mail.example",
             Verdict::automated},
        Case{"PrecedenceBulk",
             {{"Inbox", mail("deals@travel.example", dana, "Precedence: bulk\r\n")}},
             "deals@travel.example",
             Verdict::automated},
        Case{"PrecedenceJunk",
             {{"Inbox", mail("deals@travel.example", dana, "Precedence: junk\r\n")}},
             "deals@travel.example",
             Verdict::automated},
        Case{"ListUnsubscribe",
             {{"Inbox",
               mail("deals@travel.example", dana, "List-Unsubscribe: <https://travel.example/u>\r\n")}},
             "deals@travel.example",
             Verdict::list},
        Case{"NullReturnPath",
             {{"Inbox", mail("sam@mail.example", dana, "Return-Path: <>\r\n")}},
             "sam@mail.example",
             Verdict::automated},
        Case{
            "BounceReturnPath",
            {{"Inbox", mail("deals@travel.example", dana, "Return-Path: <bounce-12-ab@mailer.example>\r\n")}},
            "deals@travel.example",
            Verdict::automated},
        Case{"DeliveryReport",
             {{"Inbox", mail("Mail Delivery System <mailer-daemon@mx.example>", dana,
                             "Content-Type: multipart/report; report-type=delivery-status; boundary=b\r\n")}},
             "mailer-daemon@mx.example",
             Verdict::automated},
        Case{"ARobotLocalPart",
             {{"Inbox", mail("GitForge <noreply@gitforge.example>", dana)}},
             "noreply@gitforge.example",
             Verdict::automated},
        Case{"AFirmsInfoTheOwnerWroteTo",
             {{"Sent", mail(dana, "info@joinery.example")},
              {"Inbox", mail("Oak & Pine Joinery <info@joinery.example>", dana)}},
             "info@joinery.example",
             Verdict::ownerwrote},
        Case{"ARobotTheOwnerWroteTo",
             {{"Sent", mail(dana, "noreply@gitforge.example")}},
             "noreply@gitforge.example",
             Verdict::ownerwrote},
        Case{"OutOfOfficeFromACorrespondent",
             {{"Inbox", mail("Bob Feir <bob@mail.example>", dana, "Auto-Submitted: auto-replied\r\n")}},
             "bob@mail.example",
             Verdict::ownerwrote},
        Case{"OutOfOfficeFromAStranger",
             {{"Inbox", mail("Lee <lee@mail.example>", dana, "Auto-Submitted: auto-replied\r\n")}},
             "lee@mail.example",
             Verdict::automated},
        Case{"APosterSeenOnlyThroughAList",
             {{"Inbox", mail("Pat <pat@mail.example>", "Hiking Club <hiking@lists.example>", lists)}},
             "pat@mail.example",
             Verdict::list},
        Case{
            "AListWithTheOwnerInTo",
            {{"Inbox", mail("Pat <pat@mail.example>", "Hiking Club <hiking@lists.example>, " + dana, lists)}},
            "pat@mail.example",
            Verdict::list},
        Case{"ARewrittenSenderTheOwnerNeverPostedTo",
             {{"Inbox", mail("Pat via Hiking Club <hiking@lists.example>", "hiking@lists.example",
                             lists + "Reply-To: pat@mail.example\r\n")}},
             "hiking@lists.example",
             Verdict::list},
        Case{"TheListTheOwnerPostedTo",
             {{"Inbox", mail("Pat via Hiking Club <hiking@lists.example>", "hiking@lists.example", lists)},
              {"Sent", mail(dana, "Hiking Club <hiking@lists.example>")}},
             "hiking@lists.example",
             Verdict::ownerwrote},
        Case{"TheListsSender",
             {{"Inbox", mail("Pat <pat@mail.example>", "hiking@lists.example", lists)}},
             "hiking-bounces@lists.example",
             Verdict::automated},
        Case{"TheReplyToOfAutomaticMail",
             {{"Inbox", mail("Shop <deals@shop.example>", dana,
                             "Precedence: bulk\r\nReply-To: Editor <editor@shop.example>\r\n")}},
             "editor@shop.example",
             Verdict::automated},
        Case{"TheReplyToOfAPersonsMail",
             {{"Inbox", mail("Sam <sam@work.example>", dana, "Reply-To: Sam <sam@home.example>\r\n")}},
             "sam@home.example",
             Verdict::wroteowner},
        Case{"SomeoneInOthersCc",
             {{"Inbox", mail("Bob Feir <bob@mail.example>", dana, "Cc: Kim <kim@mail.example>\r\n")}},
             "kim@mail.example",
             Verdict::others},
        Case{"SomeoneInOthersCcTheOwnerRepliedAllTo",
             {{"Inbox", mail("Bob Feir <bob@mail.example>", dana, "Cc: Kim <kim@mail.example>\r\n")},
              {"Sent", mail(dana, "bob@mail.example", "Cc: kim@mail.example\r\n")}},
             "kim@mail.example",
             Verdict::ownerwrote},
        Case{"TheOwnersBcc",
             {{"Sent", mail(dana, "bob@mail.example", "Bcc: lou@mail.example\r\n")}},
             "lou@mail.example",
             Verdict::ownerwrote},
        Case{"ResentByTheOwner",
             {{"Sent", mail("Sam <sam@mail.example>", dana,
                            "Resent-From: " + dana + "\r\nResent-To: ray@mail.example\r\n")}},
             "ray@mail.example",
             Verdict::ownerwrote}));

// ---- Finding the owner ----

TEST(Owner, TheFromOfTheSentFoldersMessages) {
    // Each name is one a mail program gives a Sent folder. The same three messages are put under
    // each in turn.
    for (const char* folder : {"Sent", ".Sent", "Sent Items.dbx", "Éléments envoyés", "INBOX.Sent",
                               "[Gmail]/Sent Mail", "Gesendete Objekte"}) {
        // The Inbox message is to dana@new. The Sent messages are one from dana@old and two from
        // dana@new, so both addresses come from the From of the Sent folder's messages.
        const Judged judged = judge({{"Inbox", mail("Bob <bob@mail.example>", "dana@new.example")},
                                     {folder, mail("Dana <dana@old.example>", "bob@mail.example")},
                                     {folder, mail("Dana <dana@new.example>", "bob@mail.example")},
                                     {folder, mail("Dana <dana@new.example>", "kim@mail.example")}});
        EXPECT_EQ(judged.owner.source, OwnerSource::sentfolder) << folder;
        // Both of the owner's addresses are kept, including the old one used in only one message.
        EXPECT_EQ(judged.owner.addresses, (std::vector<std::string>{"dana@new.example", "dana@old.example"}))
            << folder;
        // The folder is named once although three messages came from it.
        EXPECT_EQ(judged.owner.folders, std::vector<std::string>{folder});
    }
}

// A message the owner resent keeps its writer's From: the owner is the one
// who resent it.
TEST(Owner, AResentMessageInTheSentFolderIsTheResenders) {
    // The first Sent message's From is Sam, but its Resent-From is dana. The owner taken from it
    // must be the resender, not Sam.
    const Judged judged = judge({{"Sent", mail("Sam <sam@mail.example>", dana,
                                               "Resent-From: " + dana + "\r\nResent-To: r@mail.example\r\n")},
                                 {"Sent", mail(dana, "bob@mail.example")}});
    // Only dana: Sam's From in the Sent folder is not taken for the owner's.
    EXPECT_EQ(judged.owner.addresses, std::vector<std::string>{dana});
}

// Without a Sent folder: the addresses in most of the mail that is neither
// automatic nor list mail, the old and the new one alike; one person's
// address, however chatty, is not among them.
TEST(Owner, WithoutASentFolderTheAddressesInMostMail) {
    // All in one folder that is not a Sent folder, so the owner must come from the mail itself.
    std::vector<Mail> mails;
    const std::vector<std::string> friends = {"ann@a.example", "ben@b.example", "cy@c.example",
                                              "di@d.example",  "ed@e.example",  "flo@f.example",
                                              "gus@g.example"};
    // Seven friends with three messages each, two from the friend and one to them. The first three
    // use dana@old, so old is in 9 messages with 3 people and new is in 12 with 4. chatty adds 12
    // to new, and the 40 list messages are list mail. chatty, in 12 messages with one person, must
    // still not be taken for the owner.
    for (std::size_t i = 0; i < friends.size(); ++i) {
        const std::string& owner = i < 3 ? "dana@old.example" : "dana@new.example";
        mails.push_back({"All", mail(friends[i], owner)});
        mails.push_back({"All", mail(owner, friends[i])});
        mails.push_back({"All", mail(friends[i], owner)});
    }
    for (int i = 0; i < 12; ++i) mails.push_back({"All", mail("chatty@c.example", "dana@new.example")});
    for (int i = 0; i < 40; ++i)
        mails.push_back({"All", mail("poster@p.example", "hiking@lists.example", lists)});
    const Judged judged = judge(mails);
    // No Sent folder, so the source is the mail itself.
    EXPECT_EQ(judged.owner.source, OwnerSource::mostmail);
    EXPECT_EQ(judged.owner.addresses, (std::vector<std::string>{"dana@new.example", "dana@old.example"}));
    // chatty only ever wrote to the owner.
    EXPECT_EQ(judged.verdicts.at("chatty@c.example"), Verdict::wroteowner);
    // ann both wrote and was written to, and the owner's writing wins.
    EXPECT_EQ(judged.verdicts.at("ann@a.example"), Verdict::ownerwrote);

    // Given, the owner's addresses are what the user says, Sent folder or not.
    const Judged given = judge(mails, {"Dana@Old.example"});
    EXPECT_EQ(given.owner.source, OwnerSource::given);
    // Kept lower-cased, and alone: dana@new, found above from the mail, is not added.
    EXPECT_EQ(given.owner.addresses, std::vector<std::string>{"dana@old.example"});
    // Once the owner is given, the other address the owner used counts as anyone's.
    EXPECT_EQ(given.verdicts.at("dana@new.example"), Verdict::others) << "an address not given is anyone's";
}

// Mail between others only (a list's archive) has no owner to find.
TEST(Owner, NoneInMailBetweenOthers) {
    // Twenty list messages from five posters, p0 to p4, to the list. None involves an owner.
    std::vector<Mail> mails;
    for (int i = 0; i < 20; ++i)
        mails.push_back(
            {"Archive", mail("p" + std::to_string(i % 5) + "@p.example", "hiking@lists.example", lists)});
    const Judged judged = judge(mails);
    // Source none, with no addresses, when nothing points to an owner.
    EXPECT_EQ(judged.owner.source, OwnerSource::none);
    EXPECT_TRUE(judged.owner.addresses.empty());
    // The text ownertext gives when no owner address was found.
    EXPECT_EQ(ownertext(judged.owner), "no owner address found");
}

TEST(Owner, HowItWasFoundInWords) {
    // The addresses joined by ", ", then in parentheses the way they were found, with each folder
    // quoted and listed in the order held.
    EXPECT_EQ(ownertext(Owner{{"a@x.example", "b@x.example"}, OwnerSource::sentfolder, {"Sent", ".Sent"}}),
              "a@x.example, b@x.example (the From of the messages in the folders \"Sent\", \".Sent\")");
    EXPECT_EQ(ownertext(Owner{{"a@x.example"}, OwnerSource::given, {}}), "a@x.example (given)");
    EXPECT_EQ(ownertext(Owner{{"a@x.example"}, OwnerSource::mostmail, {}}),
              "a@x.example (the addresses in most of the mail, sent and received)");
}

// Per contact: the messages from them, and those the owner sent them.
TEST(Owner, CountsMessagesFromThemAndFromTheOwner) {
    // Bob is in both Sent messages and sends one. In the second he is in both To and Cc. Kim is
    // written to once and writes once, to Bob.
    const Judged judged = judge({{"Sent", mail(dana, "bob@mail.example, kim@mail.example")},
                                 {"Sent", mail(dana, "bob@mail.example", "Cc: bob@mail.example\r\n")},
                                 {"Inbox", mail("bob@mail.example", dana)},
                                 {"Inbox", mail("kim@mail.example", "bob@mail.example")}});
    // Bob's To and Cc in the second Sent message make one message, so from the owner he has 2, not
    // 3.
    EXPECT_EQ(judged.contacts.at("bob@mail.example").fromowner, 2) << "twice in one message counts once";
    EXPECT_EQ(judged.contacts.at("bob@mail.example").fromthem, 1);
    // Bob is in all four messages, including Kim's message to him.
    EXPECT_EQ(judged.contacts.at("bob@mail.example").messages, 4);
    EXPECT_EQ(judged.contacts.at("kim@mail.example").fromowner, 1);
    // Kim's message went to Bob, not the owner, yet it counts as from her.
    EXPECT_EQ(judged.contacts.at("kim@mail.example").fromthem, 1);
}

// ---- Names ----

struct NameCase {
    // Names the row through PrintTo.
    const char* name;
    // The whole archive for the row. It has no base(), so owner finding works on these messages
    // alone.
    std::vector<Mail> mails;
    const char* address;
    // The contact name the table is expected to settle on.
    const char* expected;
};

// Rows are NameCase entries.
class PeopleNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PeopleNames, TheNameAPersonGivesThemselvesWins) {
    const Judged judged = judge(GetParam().mails);
    // The address must be a contact exactly once before its name is read with at().
    ASSERT_EQ(judged.contacts.count(GetParam().address), 1u);
    EXPECT_EQ(judged.contacts.at(GetParam().address).name, GetParam().expected);
}

// A Date value for day N of January 2020. It lets a row order its messages by date regardless of
// their order in the archive.
std::string on(int day) { return "Mon, " + std::to_string(day) + " Jan 2020 10:00:00 +0000"; }

// A name from the person's own From beats a name others use more often. Among their own names the
// most frequent wins, 3 to 2. A 1 to 1 tie goes to the later Date: day 9 wins although the day 2
// message is read after it. Others' names count only if the person never wrote. An address given
// as a name is passed over. A list keeps its own name, not the posters' via names.
INSTANTIATE_TEST_SUITE_P(
    Table, PeopleNames,
    ::testing::Values(NameCase{"OwnFromOverMoreFrequentOthers",
                               {{"Sent", mail(dana, "Bobby <bob@x.example>")},
                                {"Sent", mail(dana, "Bobby <bob@x.example>")},
                                {"Inbox", mail("Robert Feir <bob@x.example>", dana)}},
                               "bob@x.example",
                               "Robert Feir"},
                      NameCase{"AmongOwnNamesTheMostFrequent",
                               {{"Inbox", mail("Rob <bob@x.example>", dana, "", on(1))},
                                {"Inbox", mail("Robert Feir <bob@x.example>", dana, "", on(2))},
                                {"Inbox", mail("Robert Feir <bob@x.example>", dana, "", on(3))},
                                {"Inbox", mail("Rob <bob@x.example>", dana, "", on(4))},
                                {"Inbox", mail("Robert Feir <bob@x.example>", dana, "", on(5))}},
                               "bob@x.example",
                               "Robert Feir"},
                      NameCase{"AmongOwnNamesATieToTheLatest",
                               {{"Inbox", mail("Robert Feir <bob@x.example>", dana, "", on(9))},
                                {"Inbox", mail("Rob <bob@x.example>", dana, "", on(2))}},
                               "bob@x.example",
                               "Robert Feir"},
                      NameCase{"OthersNamesWhenTheyNeverWrote",
                               {{"Sent", mail(dana, "Bobby <bob@x.example>")},
                                {"Sent", mail(dana, "Bob <bob@x.example>")},
                                {"Sent", mail(dana, "Bobby <bob@x.example>")}},
                               "bob@x.example",
                               "Bobby"},
                      NameCase{"OutlooksQuotes",
                               {{"Inbox", mail("'Bryan Feir' <bryan@x.example>", dana)}},
                               "bryan@x.example",
                               "Bryan Feir"},
                      NameCase{"LastFirstStaysAsWritten",
                               {{"Inbox", mail("\"Feir, Bryan\" <bryan@x.example>", dana)}},
                               "bryan@x.example",
                               "Feir, Bryan"},
                      NameCase{"AnAddressIsNoName",
                               {{"Inbox", mail("\"bryan@work.example\" <bryan@x.example>", dana)},
                                {"Sent", mail(dana, "Bryan <bryan@x.example>")}},
                               "bryan@x.example",
                               "Bryan"},
                      NameCase{"TheListIsNotThePosterItCarries",
                               {{"Inbox", mail("Pat via Hiking Club <hiking@lists.example>",
                                               "Hiking Club <hiking@lists.example>", lists)},
                                {"Inbox", mail("Lou via Hiking Club <hiking@lists.example>",
                                               "hiking@lists.example", lists)}},
                               "hiking@lists.example",
                               "Hiking Club"}));

// Names in 8 bits that no encoded word declares are read in the charset the
// message declares for its text: a Content-Type's, else its encoded words'.
struct Undeclared {
    // Names the row through PrintTo.
    const char* name;
    std::string header;  // after the From line
    std::string from;    // the raw From line's name
    // The name expected from the reader, as UTF-8.
    const char* expected;
};

// Rows are Undeclared cases.
class UndeclaredNames : public ::testing::TestWithParam<Undeclared> {};

TEST_P(UndeclaredNames, ReadInTheMessagesOwnCharset) {
    // The From line with the raw bytes comes first, then the row's header lines and a To, so the
    // name checked is the first address found.
    const MessageAddresses found = readmessage("From: \"" + GetParam().from + "\" <who@x.example>\r\n" +
                                               GetParam().header + "To: dana@home.example\r\n\r\nbody\r\n");
    // Checked before indexing, so a message with no address fails here instead of reading past the
    // end.
    ASSERT_FALSE(found.addresses.empty());
    EXPECT_EQ(found.addresses[0].name, GetParam().expected);
}

// The rows cover a charset on Content-Type, quoted or on a folded line, and one taken from the
// Subject's encoded word when a multipart gives none. Bytes already valid as UTF-8 stay as they
// are even when another charset is declared. With no charset, or with us-ascii declared,
// Windows-1252 is used.
INSTANTIATE_TEST_SUITE_P(
    Table, UndeclaredNames,
    ::testing::Values(
        Undeclared{"Koi8R", "Content-Type: text/plain; charset=koi8-r\r\n",
                   "\xe9\xd7\xc1\xce \xf0\xc5\xd4\xd2\xcf\xd7", "Иван Петров"},
        Undeclared{"Windows1251Quoted", "Content-Type: text/plain; charset=\"windows-1251\"\r\n",
                   "\xcc\xe0\xf0\xe8\xff", "Мария"},
        Undeclared{"EucKr", "MIME-Version: 1.0\r\nContent-Type: text/plain;\r\n charset=EUC-KR\r\n",
                   "\xb1\xe8\xb9\xce\xc1\xd8", "김민준"},
        Undeclared{"ShiftJis", "Content-Type: text/plain; charset=shift_jis\r\n",
                   "\x8eR\x93\x63\x91\xbe\x98Y", "山田太郎"},
        Undeclared{"Iso88599", "Content-Type: text/plain; charset=iso-8859-9\r\n",
                   "\xc7"
                   "a\xf0la",
                   "Çağla"},
        Undeclared{"TheSubjectsEncodedWordInAMultipart",
                   "Subject: =?euc-kr?B?x9GxuQ==?=\r\nContent-Type: multipart/alternative; boundary=b\r\n",
                   "\xb1\xe8\xb9\xce\xc1\xd8", "김민준"},
        Undeclared{"ValidUtf8StaysUtf8", "Content-Type: text/plain; charset=iso-8859-1\r\n", "J\xc3\xb6rg",
                   "Jörg"},
        Undeclared{"NoCharsetWindows1252", "", "Fran\xe7ois", "François"},
        Undeclared{"UsAsciiDeclaredWindows1252", "Content-Type: text/plain; charset=us-ascii\r\n",
                   "Fran\xe7ois", "François"}));

// The charset belongs to its message: a value in 8 bits seen again in a
// message of another charset is read anew, not taken from the last.
TEST(UndeclaredNames, EachMessageItsOwnCharset) {
    // One reader and one MessageAddresses serve all three messages, so anything kept from an
    // earlier read would show here.
    MessageReader reader(ReaderOptions{false, true});
    MessageAddresses found;
    // The same 8-bit name in all three messages; only the declared charset changes.
    const std::string from = "From: \"\xe9\xd7\xc1\xce\" <who@x.example>\r\n";
    reader.read(from + "Content-Type: text/plain; charset=koi8-r\r\n\r\n", found);
    EXPECT_EQ(found.addresses.at(0).name, "Иван");
    // The same bytes read as windows-1251 give a different name than under koi8-r, so the earlier
    // result is not reused.
    reader.read(from + "Content-Type: text/plain; charset=windows-1251\r\n\r\n", found);
    EXPECT_EQ(found.addresses.at(0).name, "йЧБО");
    // With no charset declared, the bytes fall back to Windows-1252, and each byte becomes a
    // two-byte UTF-8 sequence.
    reader.read(from + "\r\n", found);
    EXPECT_EQ(found.addresses.at(0).name, "\xc3\xa9\xc3\x97\xc3\x81\xc3\x8e") << "Windows-1252: é×ÁÎ";
}

}  // namespace
}  // namespace pellacot::mail
