// pellacot-cli's people mode and the order and limits of contacts: the
// options, their refusals, and what a run prints and writes.

#include "cli/clirun.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace pellacot;
using namespace pellacot::cli;
using pellacot::testing::CliRun;
using pellacot::testing::readbytes;
using pellacot::testing::runcli;
using pellacot::testing::TempFolder;

namespace {

using Strings = std::vector<std::string>;

// Either the parsed options or the refusal with its message, so each test can check which of the
// two it got.
std::variant<Parsed, UsageError> parse(const Strings& args) { return parseoptions(args); }

// Gives the refusal's message, or "<accepted>" when the arguments parse; a test that expects a
// refusal then fails showing that marker instead of an empty text.
std::string usageerror(const Strings& args) {
    const auto parsed = parse(args);
    return std::holds_alternative<UsageError>(parsed) ? std::get<UsageError>(parsed).message : "<accepted>";
}

// One mbox message: a "From " separator line, the From and To headers, any extra header lines in
// more (each ending in a newline), a fixed 2020 date, and a body and blank line so that messages
// can simply be joined.
std::string message(const std::string& from, const std::string& to, const std::string& more = "") {
    return "From x@y Mon Jan  6 10:00:00 2020\nFrom: " + from + "\nTo: " + to + "\n" + more +
           "Date: Mon, 6 Jan 2020 10:00:00 +0000\n\nbody\n\n";
}

}  // namespace

TEST(CliPeopleOptions, Parsed) {
    const auto parsed = parse({"--people", "--me", "Dana@Home.example", "--me=d@old.example,d@work.example",
                               "--sort", "recent", "--min-messages", "3", "--after", "2010-01-01", "--before",
                               "2020-06", "-o", "out", "m"});
    ASSERT_TRUE(std::holds_alternative<Parsed>(parsed));
    const Options& o = std::get<Parsed>(parsed).options;
    EXPECT_TRUE(o.people);
    EXPECT_TRUE(o.contacts) << "people mode reads messages";
    // Each --me address is lowercased, and a comma-separated value gives several; repeated --me
    // options add up in the order given.
    EXPECT_EQ(o.me, (Strings{"dana@home.example", "d@old.example", "d@work.example"}));
    EXPECT_EQ(o.order, ContactOrder::recent);
    // 1262304000 is 2010-01-01 at midnight UTC in Unix seconds; 1590969600 is 2020-06-01 at
    // midnight UTC (1577836800 for 2020-01-01 plus 152 days of 86400 s), so "2020-06" is taken as
    // the first day of that month.
    EXPECT_EQ(o.limits, (ContactLimits{3, 1262304000, 1590969600}));
    // Short options bundle: -pq is -p and -q.
    const auto shortform = parse({"-pq", "-o", "out", "m"});
    ASSERT_TRUE(std::holds_alternative<Parsed>(shortform));
    EXPECT_TRUE(std::get<Parsed>(shortform).options.people);
}

TEST(CliPeopleOptions, UsageErrors) {
    EXPECT_EQ(usageerror({"--sort", "size", "-c", "-o", "x", "m"}),
              "unknown order \"size\"; one of: count, recent, name, address");
    EXPECT_EQ(usageerror({"--me", "dana", "-p", "-o", "x", "m"}),
              "option --me needs an e-mail address: \"dana\" is not an e-mail address");
    EXPECT_EQ(usageerror({"--min-messages", "-2", "-c", "-o", "x", "m"}),
              "option --min-messages needs a whole number, not \"-2\"");
    // February has no 30th, so a date is checked against the calendar, not only its shape.
    EXPECT_EQ(usageerror({"--after", "2023-02-30", "-c", "-o", "x", "m"}),
              "option --after needs a date as YYYY-MM-DD, not \"2023-02-30\"");
    EXPECT_EQ(usageerror({"--before", "last week", "-c", "-o", "x", "m"}),
              "option --before needs a date as YYYY-MM-DD, not \"last week\"");
    // Each contacts-only option without -c or -p gets the same refusal, whichever it is.
    for (const Strings& bytescan : {Strings{"--sort", "count"}, Strings{"--me", "d@x.example"},
                                    Strings{"--min-messages", "2"}, Strings{"--after", "2020-01-01"}}) {
        Strings args = bytescan;
        args.insert(args.end(), {"-o", "x", "m"});
        EXPECT_EQ(usageerror(args),
                  "--me, --sort, --min-messages, --after and --before are about contacts: give --contacts or "
                  "--people too");
    }
    // The help text names the new options.
    EXPECT_NE(std::string(helptext).find("--people"), std::string::npos);
    EXPECT_NE(std::string(helptext).find("--min-messages N"), std::string::npos);
}

// A run in people mode writes the people, most messages first, and says
// whose archive it took it for, and how it knew.
TEST(CliPeople, WritesThePeopleAndSaysWhoTheOwnerIs) {
    TempFolder dir;
    const std::string inbox = dir.write(
        "Inbox.mbox", message("Bob <bob@mail.example>", "dana@home.example") +
                          message("Shop <noreply@shop.example>", "dana@home.example") +
                          message("Pat <pat@mail.example>", "list@lists.example", "List-Id: <l.example>\n"));
    const std::string sent =
        dir.write("Sent.mbox", message("Dana <dana@home.example>", "ann@mail.example") +
                                   message("Dana <dana@home.example>", "bob@mail.example"));
    // The owner is not given here, so the run must find it from the folders.
    const CliRun run = runcli({"--people", "-o", dir / "out.txt", "--no-header", inbox, sent});
    ASSERT_EQ(run.status, 0) << run.err;
    // Bob comes first with two messages (one from him, one to him), Ann has one; the owner, the
    // no-reply sender and the list addresses are left out.
    EXPECT_EQ(readbytes(dir / "out.txt"),
              std::optional<std::string>("bob@mail.example\r\nann@mail.example\r\n"));
    EXPECT_NE(
        run.err.find("Owner: dana@home.example (the From of the messages in the folder \"Sent.mbox\").\n"),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(
                  "People: kept 2 (2 the owner wrote to, 0 who wrote to the owner); left out 1 of the "
                  "owner's, 1 automatic senders, 2 seen only in list mail, 0 seen only in others' mail.\n"),
              std::string::npos)
        << run.err;

    // With --me the owner is as given, whatever the folders say.
    const CliRun given = runcli(
        {"--people", "--me", "bob@mail.example", "-y", "-o", dir / "out.txt", "--no-header", inbox, sent});
    ASSERT_EQ(given.status, 0) << given.err;
    // Taking Bob as the owner, Dana is the only person kept.
    EXPECT_EQ(readbytes(dir / "out.txt"), std::optional<std::string>("dana@home.example\r\n"));
    EXPECT_NE(given.err.find("Owner: bob@mail.example (given).\n"), std::string::npos) << given.err;
}

// Contacts mode no longer drops long addresses by the default filter; an
// explicit --longer (or a filter file) still does, and the summary says it.
TEST(CliPeople, TheLengthLimitInContactsModeOnlyWhenGiven) {
    TempFolder dir;
    // 41 characters, so a --longer of 35 leaves it out.
    const std::string longaddress = "spamassassin-talk@example.sourceforge.net";
    const std::string mbox = dir.write("m.mbox", message("ann@x.example", longaddress));
    // With no length given, both addresses are written, the From one first.
    CliRun run = runcli({"-c", "-q", "--no-header", "-o", dir / "out.txt", mbox});
    EXPECT_EQ(readbytes(dir / "out.txt"), "ann@x.example\r\n" + longaddress + "\r\n");
    // -y is needed because the first run already made out.txt.
    run = runcli({"-c", "--longer", "35", "-y", "--no-header", "-o", dir / "out.txt", mbox});
    EXPECT_EQ(readbytes(dir / "out.txt"), std::optional<std::string>("ann@x.example\r\n"));
    // The summary counts the one address dropped by length and none by filter items.
    EXPECT_NE(run.err.find("The filter left out 1 longer than 35 characters and 0 by the specific items.\n"),
              std::string::npos)
        << run.err;
}
