// A run in contacts mode beyond the addresses as found: people mode, the
// owner found from a Maildir's Sent folder or given, the exclude filter
// after the rules, the order and limits of the contacts, the length limit
// the default filter no longer applies, and what the summary says.

#include "engine/checks.hpp"
#include "engine/contactstage.hpp"
#include "engine/job.hpp"

#include "support/jobrun.hpp"
#include "support/systemfiles.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pellacot {
namespace {

using testing::readbytes;
using testing::TempFolder;
using Strings = std::vector<std::string>;

// Records what a run reports, in order: each contact as "Name <address>" or the bare address, each
// entry the exclude filter left out, and each failure's message, so tests can compare whole lists.
class Recording : public HarvestEvents {
public:
    void found(std::string_view address, std::string_view name) override {
        found_.push_back(name.empty() ? std::string(address)
                                      : std::string(name) + " <" + std::string(address) + ">");
    }
    void excluded(std::string_view entry) override { excluded_.emplace_back(entry); }
    void failed(const HarvestError& error) override { failures.push_back(error.message); }
    Strings found_;
    Strings excluded_;
    Strings failures;
};

// Extra header lines in `more` go between To and Date, and each must end in "\n" or the Date line
// would join it.
std::string message(const std::string& from, const std::string& to, const std::string& date,
                    const std::string& more = "") {
    return "From: " + from + "\nTo: " + to + "\n" + more + "Date: " + date + "\nSubject: x\n\nbody\n";
}

std::string mboxof(const std::vector<std::string>& messages) {
    std::string mbox;
    // Each message follows an mbox "From " separator line and is closed by a blank line, so the
    // next separator starts a line of its own.
    for (const std::string& m : messages) mbox += "From x@y Mon Jan  6 10:00:00 2020\n" + m + "\n";
    return mbox;
}

const std::string dana = "Dana Whitfield <dana@home.example>";

// A Maildir with the owner's Sent folder beside the Inbox: Bob and Ann the
// owner wrote to, Sam who only wrote, a newsletter, a list poster and a
// stranger in Bob's Cc.
struct Archive : testing::JobRun<Recording> {
    // Both folders need cur, new and tmp to be read as Maildir folders; every message goes into a
    // cur folder with the info suffix built from "2,S".
    Archive() {
        const std::string md = dir / "Mail";
        for (const char* sub : {"cur", "new", "tmp", ".Sent/cur", ".Sent/new", ".Sent/tmp"})
            std::filesystem::create_directories(md + "/" + sub);
        // One counter for both folders, so the seven files are named 1 to 7 with no clash between
        // the Inbox and Sent.
        int n = 0;
        const auto put = [&](const std::string& folder, const std::string& text) {
            testing::writebytes(md + folder + "/cur/" + std::to_string(++n) + testing::maildirinfo("2,S"),
                                text);
        };
        // Bob gets two messages from the owner in 2020 and Ann one in 2003; these dates drive the
        // Recent order and the After and Before limits below.
        put("/.Sent", message(dana, "Bob <bob@mail.example>", "Mon, 6 Jan 2020 10:00:00 +0000"));
        put("/.Sent", message(dana, "Bob <bob@mail.example>", "Tue, 7 Jan 2020 10:00:00 +0000"));
        put("/.Sent", message(dana, "Ann <ann@mail.example>", "Mon, 6 Jan 2003 10:00:00 +0000"));
        // Bob's reply gives him a third message and the name "Bob Feir" that the results show; Kim
        // appears only in its Cc.
        put("", message("Bob Feir <bob@mail.example>", "dana@home.example", "Wed, 8 Jan 2020 10:00:00 +0000",
                        "Cc: Kim <kim@mail.example>\n"));
        put("",
            message("Sam Okafor <sam@mail.example>", "dana@home.example", "Thu, 9 Jan 2020 10:00:00 +0000"));
        // The Precedence and List-Unsubscribe lines make this sender count as automatic in people
        // mode.
        put("", message("Shop <news@shop.example>", "dana@home.example", "Fri, 10 Jan 2020 10:00:00 +0000",
                        "Precedence: bulk\nList-Unsubscribe: <mailto:u@shop.example>\n"));
        // The List-Id line makes both Pat and the list address count as seen only in list mail.
        put("", message("Pat <pat@mail.example>", "hiking@lists.example", "Sat, 11 Jan 2020 10:00:00 +0000",
                        "List-Id: <hiking.lists.example>\n"));
        request.mailboxes = {md};
        request.mode = HarvestMode::contacts;
        request.outputpath = dir / "out.txt";
        // With the header off, every expected output below begins with its first address.
        request.header = false;
    }
};

// Bob is in three messages and leads; Sam and Ann tie at one each, and Sam comes first, as in the
// AsFirstFound row of the table below.
TEST(PeopleRun, KeepsThoseTheOwnerCorrespondsWithMostMessagesFirst) {
    Archive a;
    a.request.people = true;
    const HarvestResult result = a.run();
    ASSERT_EQ(result.outcome, HarvestOutcome::complete);
    EXPECT_EQ(a.output(), "bob@mail.example\r\nsam@mail.example\r\nann@mail.example\r\n");
    EXPECT_EQ(a.events.found_, (Strings{"Bob Feir <bob@mail.example>", "Sam Okafor <sam@mail.example>",
                                        "Ann <ann@mail.example>"}));
    ASSERT_TRUE(result.owner.has_value());
    EXPECT_EQ(result.owner->addresses, Strings{"dana@home.example"});
    EXPECT_EQ(result.owner->source, mail::OwnerSource::sentfolder);
    EXPECT_EQ(result.owner->folders, Strings{"Sent"}) << "the Maildir folder the messages came from";
    ASSERT_TRUE(result.people.has_value());
    // ownerwrote counts Bob and Ann, wroteowner Sam; the left-out counts are Dana herself, news@,
    // Pat with the list address, and Kim.
    EXPECT_EQ(result.people->ownerwrote, 2);
    EXPECT_EQ(result.people->wroteowner, 1);
    EXPECT_EQ(result.people->owner, 1);
    EXPECT_EQ(result.people->automated, 1) << "news@";
    EXPECT_EQ(result.people->list, 2) << "the poster and the list";
    EXPECT_EQ(result.people->others, 1) << "kim@, in Bob's Cc";
    // The hint text ("hint") appears only in the line for an owner not found, so here it is absent
    // from the summary.
    EXPECT_EQ(
        contactssummary(result, a.request.filter, "hint"),
        (Strings{"Owner: dana@home.example (the From of the messages in the folder \"Sent\").",
                 "People: kept 3 (2 the owner wrote to, 1 who wrote to the owner); left out 1 of the "
                 "owner's, 1 automatic senders, 2 seen only in list mail, 1 seen only in others' mail."}));
}

// The owner given: the same people, also with no Sent folder to go by.
TEST(PeopleRun, TheOwnerGiven) {
    Archive a;
    a.request.people = true;
    a.request.owner = {"dana@home.example"};
    // Renaming the folder leaves no Sent folder to find the owner from, so only the given address
    // can make the same three people come out.
    std::filesystem::rename(a.dir / "Mail/.Sent", a.dir / "Mail/.Archive");
    const HarvestResult result = a.run();
    EXPECT_EQ(a.output(), "bob@mail.example\r\nsam@mail.example\r\nann@mail.example\r\n");
    EXPECT_EQ(result.owner->source, mail::OwnerSource::given);
}

// The exclude filter still applies, after the rules: what it leaves out is
// listed as the filter lists it.
TEST(PeopleRun, TheFilterAppliesAfterTheRules) {
    Archive a;
    a.request.people = true;
    a.request.filter.itemson = true;
    a.request.filter.items = {"ann@"};
    const HarvestResult result = a.run();
    EXPECT_EQ(a.output(), "bob@mail.example\r\nsam@mail.example\r\n");
    // The filter runs once per contact, after the people rules, so Ann is reported once although
    // she is in one message.
    EXPECT_EQ(a.events.excluded_, Strings{"ann@mail.example"}) << "once, not per message";
    EXPECT_EQ(result.excludeditems, 1);
    EXPECT_EQ(result.kept, 2);
    ASSERT_EQ(result.contacts.size(), 2u);
    EXPECT_EQ(result.contacts[0].address, "bob@mail.example");
}

// JSON carries each contact's counts: messages that name it, from it, and
// from the owner to it.
TEST(PeopleRun, ExportsCarryTheCounts) {
    Archive a;
    a.request.people = true;
    a.request.format = OutputFormat::exported;
    a.request.exportformat = ExportFormat::json;
    a.request.outputpath = a.dir / "out.json";
    ASSERT_EQ(a.run().outcome, HarvestOutcome::complete);
    // Bob's counts: three messages name him, one is from him, two are the owner's to him; first
    // and last are the earliest and latest of those three dates.
    const std::string json = a.output();
    EXPECT_EQ(
        json.substr(0, json.find('\n')),
        "{\"address\":\"bob@mail.example\",\"name\":\"Bob Feir\",\"messages\":3,\"from\":1,\"sent_to\":2,"
        "\"first\":\"2020-01-06T10:00:00Z\",\"last\":\"2020-01-08T10:00:00Z\"}");
}

// Contacts mode without people mode gives everyone, the owner counted too.
TEST(ContactsRun, EveryoneWithTheOwnerFound) {
    Archive a;
    a.request.collectcontacts = true;
    const HarvestResult result = a.run();
    // Eight: dana, bob, ann, kim, sam, news@, pat and the list address; with people off the owner
    // is still looked for but not left out.
    EXPECT_EQ(result.kept, 8);
    ASSERT_TRUE(result.owner.has_value());
    EXPECT_EQ(result.owner->addresses, Strings{"dana@home.example"});
    EXPECT_FALSE(result.people.has_value());
}

// One row of the table: the order set on the request (none leaves it unset), the limits, and the
// whole output expected.
struct Ordering {
    const char* name;
    std::optional<ContactOrder> order;
    ContactLimits limits;
    std::string expected;
};

// Lets the test framework print a row by its name in failure messages and test names.
void PrintTo(const Ordering& o, std::ostream* os) { *os << o.name; }

class ContactsOrder : public ::testing::TestWithParam<Ordering> {};

// Over the people of the archive: Bob in 3 messages (last 2020-01-08), Sam
// in 1 (2020-01-09), Ann in 1 (2003), found in this order (the Sent folder
// is read after the Inbox).
TEST_P(ContactsOrder, OrdersAndLimits) {
    Archive a;
    a.request.people = true;
    a.request.order = GetParam().order;
    a.request.limits = GetParam().limits;
    ASSERT_EQ(a.run().outcome, HarvestOutcome::complete);
    EXPECT_EQ(a.output(), GetParam().expected);
}

// Midnight UTC at the start of 2010, in seconds, as the parseday test below confirms.
const std::int64_t y2010 = 1262304000;

// ContactLimits fields are the minimum message count, then the After and Before days. 1578528000
// is 2020-01-09: Bob's last message, on the 8th, falls before it and only Sam's remains.
// 1578268800 is 2020-01-06: Bob's earliest message is at 10:00 that day, so only Ann is before it.
INSTANTIATE_TEST_SUITE_P(
    Table, ContactsOrder,
    ::testing::Values(
        Ordering{"CountByDefault",
                 std::nullopt,
                 {},
                 "bob@mail.example\r\nsam@mail.example\r\nann@mail.example\r\n"},
        Ordering{
            "Count", ContactOrder::count, {}, "bob@mail.example\r\nsam@mail.example\r\nann@mail.example\r\n"},
        Ordering{"Recent",
                 ContactOrder::recent,
                 {},
                 "sam@mail.example\r\nbob@mail.example\r\nann@mail.example\r\n"},
        Ordering{
            "Name", ContactOrder::name, {}, "ann@mail.example\r\nbob@mail.example\r\nsam@mail.example\r\n"},
        Ordering{"Address",
                 ContactOrder::address,
                 {},
                 "ann@mail.example\r\nbob@mail.example\r\nsam@mail.example\r\n"},
        Ordering{"AsFirstFound",
                 ContactOrder::appearance,
                 {},
                 "bob@mail.example\r\nsam@mail.example\r\nann@mail.example\r\n"},
        Ordering{"MinMessages", std::nullopt, ContactLimits{2, {}, {}}, "bob@mail.example\r\n"},
        Ordering{"After", std::nullopt, ContactLimits{0, y2010, {}},
                 "bob@mail.example\r\nsam@mail.example\r\n"},
        Ordering{"AfterTheLastDay", std::nullopt, ContactLimits{0, 1578528000, {}}, "sam@mail.example\r\n"},
        Ordering{"Before", std::nullopt, ContactLimits{0, {}, y2010}, "ann@mail.example\r\n"},
        Ordering{"BeforeTheFirstDay", std::nullopt, ContactLimits{0, {}, 1578268800},
                 "ann@mail.example\r\n"}));

// Ordering and limits work in contacts mode too, without people mode.
TEST(ContactsRun, OrderedWithoutPeopleMode) {
    Archive a;
    a.request.order = ContactOrder::count;
    a.request.limits.minmessages = 3;
    ASSERT_EQ(a.run().outcome, HarvestOutcome::complete);
    // Without people mode the owner is a contact too: Dana is in six messages and Bob in three;
    // everyone else, with one, is below the minimum of 3.
    EXPECT_EQ(a.output(), "dana@home.example\r\nbob@mail.example\r\n");
}

// The default filter's length limit guards the byte scan against junk; in
// contacts mode it would drop real addresses, so it applies only when the
// user set it, and the summary says what it left out.
TEST(ContactsRun, TheLengthLimitOnlyWhenTheUserSetIt) {
    TempFolder dir;
    // 42 characters, over the default filter's limit of 35 that the summary below names.
    const std::string longaddress = "spamassassin-talk@example.sourceforge.net";
    HarvestRequest request;
    request.mode = HarvestMode::contacts;
    request.mailboxes = {dir.write(
        "mail.mbox",
        mboxof({message("Ann <ann@x.example>", "<" + longaddress + ">", "Mon, 6 Jan 2020 10:00:00 +0000")}))};
    request.outputpath = dir / "out.txt";
    request.header = false;
    Recording events;
    HarvestResult result = runharvest(request, events);
    EXPECT_EQ(readbytes(request.outputpath), "ann@x.example\r\n" + longaddress + "\r\n");
    // First run: the limit is not applied in contacts mode, so the long address is kept and
    // nothing is counted.
    EXPECT_EQ(result.excludedlonger, 0);

    // overwrite lets the second run replace the first run's output; the same recorder is reused,
    // and its excluded list holds only this run's one entry.
    request.lengthlimitgiven = true;
    request.overwrite = true;
    result = runharvest(request, events);
    EXPECT_EQ(readbytes(request.outputpath), std::optional<std::string>("ann@x.example\r\n"));
    EXPECT_EQ(events.excluded_, Strings{longaddress});
    EXPECT_EQ(result.excludedlonger, 1);
    EXPECT_EQ(contactssummary(result, request.filter, "hint"),
              Strings{"The filter left out 1 longer than 35 characters and 0 by the specific items."});

    // The byte scan keeps its limit.
    request.mode = HarvestMode::bytes;
    request.lengthlimitgiven = false;
    runharvest(request, events);
    EXPECT_EQ(readbytes(request.outputpath), std::optional<std::string>("ann@x.example\r\n"));
}

TEST(PeopleRun, RefusedWithoutContactsModeOrWithABadOwnerAddress) {
    Archive a;
    a.request.mode = HarvestMode::bytes;
    a.request.people = true;
    // People mode needs contacts mode: checkrequest returns a refusal and a run ends as refused.
    ASSERT_TRUE(checkrequest(a.request).has_value());
    EXPECT_EQ(a.run().outcome, HarvestOutcome::refused);
    a.request.mode = HarvestMode::contacts;
    a.request.owner = {"not an address"};
    const auto refusal = checkrequest(a.request);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->message, "The owner address \"not an address\" is not an e-mail address.");
    // The output file is never written by either refused request.
    EXPECT_EQ(a.output(), "<none>") << "nothing written";
}

// The owner line: told when an owner was found; "none found" only where it
// matters, in people mode, with the front end's way to give it.
TEST(ContactsSummary, TellsTheOwnerWhenFoundOrNeeded) {
    struct Case {
        const char* name;
        std::optional<mail::Owner> owner;
        bool people;
        Strings expected;
    };
    // An owner with no addresses stands for one looked for and not found.
    const mail::Owner none{};
    const mail::Owner given{{"bob@mail.example"}, mail::OwnerSource::given, {}};
    const std::string peopleline =
        "People: kept 0 (0 the owner wrote to, 0 who wrote to the owner); left out 0 of the owner's, 0 "
        "automatic senders, 0 seen only in list mail, 0 seen only in others' mail.";
    // In contacts mode the owner line appears only when an owner address is known; in people mode
    // a missing owner gets a line that ends with the front end's hint, and the people line always
    // follows.
    const Case cases[] = {
        {"contacts, owner not looked for", std::nullopt, false, {}},
        {"contacts, none found", none, false, {}},
        {"contacts, owner given", given, false, {"Owner: bob@mail.example (given)."}},
        {"people, none found", none, true, {"Owner: no owner address found (give them here).", peopleline}},
        {"people, owner given", given, true, {"Owner: bob@mail.example (given).", peopleline}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HarvestResult result;
        result.owner = c.owner;
        if (c.people) result.people.emplace();
        EXPECT_EQ(contactssummary(result, ExcludeFilter{}, "give them here"), c.expected);
    }
}

TEST(OwnerAddresses, TypedSeparatedByCommasSemicolonsOrBlanks) {
    std::string error;
    // Addresses are lowercased; commas, semicolons and runs of blanks all separate them.
    EXPECT_EQ(parseowneraddresses("Dana@Home.example, d@old.example;x@y.example  z@w.example", error),
              (std::optional<Strings>{{"dana@home.example", "d@old.example", "x@y.example", "z@w.example"}}));
    // Only blanks give an empty list, not a failure.
    EXPECT_EQ(parseowneraddresses("  ", error), std::optional<Strings>{Strings{}});
    // One bad entry fails the whole text, and the error names that entry.
    EXPECT_EQ(parseowneraddresses("dana@home.example, dana", error), std::nullopt);
    EXPECT_EQ(error, "\"dana\" is not an e-mail address");
}

TEST(ContactOrderNames, AndDays) {
    // The named orders exclude appearance although it is an order; names match case-sensitively.
    EXPECT_EQ(contactordernames(), (Strings{"count", "recent", "name", "address"}));
    EXPECT_EQ(parsecontactorder("recent"), ContactOrder::recent);
    EXPECT_EQ(parsecontactorder("Recent"), std::nullopt);
    // Days parse to seconds at midnight UTC; a year alone or a year and month mean the first day,
    // months need two digits, impossible dates fail, and days before 1970 are negative.
    EXPECT_EQ(parseday("1970-01-01"), 0);
    EXPECT_EQ(parseday("2010-01-01"), y2010);
    EXPECT_EQ(parseday("2010-01"), y2010);
    EXPECT_EQ(parseday("2010"), y2010);
    EXPECT_EQ(parseday("2024-02-29"), 1709164800);
    EXPECT_EQ(parseday("2023-02-29"), std::nullopt);
    EXPECT_EQ(parseday("2023-13-01"), std::nullopt);
    EXPECT_EQ(parseday("2023-1-01"), std::nullopt);
    EXPECT_EQ(parseday("yesterday"), std::nullopt);
    EXPECT_EQ(parseday("1969-12-31"), -86400);
}

}  // namespace
}  // namespace pellacot
