/*
 * Tests the command-line front end in two layers. parseoptions turns arguments into Options, a
 * help action or a UsageError. runcli performs whole runs and reports the exit status, the
 * standard-error text and, through readbytes, the output bytes. The runs check that refusals leave
 * an existing output alone, and how folders, doubles, separators, filters and excluded lists shape
 * the bytes. They also check that the window's run writes the same bytes, and that contacts mode
 * reads data files, crafted nesting, passed-over files and known address books and reports what it
 * left out.
 */
#include "cli/clirun.hpp"
#include "common/desktop.hpp"
#include "support/passedover.hpp"
#include "support/quiethost.hpp"
#include "support/scripteddesktop.hpp"
#include "support/tempfolder.hpp"
#include "ui/windowrun.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

using namespace pellacot;
using namespace pellacot::cli;
using pellacot::testing::CliRun;
using pellacot::testing::exists;
using pellacot::testing::namesin;
using pellacot::testing::parseok;
using pellacot::testing::readbytes;
using pellacot::testing::runcli;
using pellacot::testing::TempFolder;
using pellacot::testing::writebytes;

// "--" ends the options, so "-odd.dbx" is a mailbox rather than -o with the value "dd.dbx". Filter
// changes are kept as a list in command-line order, four of them here, not applied while parsing.
TEST(CliOptions, ParsesEveryOptionInOrder) {
    const Options o = parseok({"-o",          "out.txt",     "-y",           "-f",          "my.flt",
                               "--item",      "me@",         "--no-doubles", "--longer=40", "--no-longer",
                               "--no-header", "--separator", "44",           "--csv",       "--excluded",
                               "ex.txt",      "-q",          "a.dbx",        "--",          "-odd.dbx"});
    EXPECT_EQ(o.output, "out.txt");
    EXPECT_TRUE(o.overwrite);
    EXPECT_EQ(o.filterfile, "my.flt");
    ASSERT_EQ(o.changes.size(), 4u);
    EXPECT_EQ(o.changes[0].kind, FilterChange::item);
    EXPECT_EQ(o.changes[0].value, "me@");
    EXPECT_EQ(o.changes[1].kind, FilterChange::nodoubles);
    EXPECT_EQ(o.changes[2].kind, FilterChange::longer);
    EXPECT_EQ(o.changes[2].value, "40");
    EXPECT_EQ(o.changes[3].kind, FilterChange::nolonger);
    EXPECT_FALSE(o.header);
    EXPECT_EQ(o.separator, "44");
    EXPECT_TRUE(o.csv);
    EXPECT_EQ(o.excludedfile, "ex.txt");
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.mailboxes, (std::vector<std::string>{"a.dbx", "-odd.dbx"}));
}

TEST(CliOptions, EmptySeparatorAndDefaults) {
    // An empty separator value is kept as given, not replaced by the default.
    const Options o = parseok({"--separator", "", "-o", "x", "m"});
    EXPECT_EQ(o.separator, "");
    // The default separator code is the one whose output ends each address with \r\n in the runs
    // below.
    const Options d = parseok({"-o", "x", "m"});
    EXPECT_EQ(d.separator, "13&10");
    EXPECT_TRUE(d.header);
    EXPECT_FALSE(d.overwrite);
}

TEST(CliOptions, UsageErrors) {
    const std::vector<std::vector<std::string>> bad = {
        {"m.dbx"},                            // no output
        {"-o", "x"},                          // no mailbox
        {"-o"},                               // output without value
        {"-o", "x", "--longer", "abc", "m"},  // not a number
        {"-o", "x", "--bogus", "m"},
        {"-o", "x", "--csv=1", "m"},  // a switch takes no value
    };
    for (const auto& args : bad) {
        // Lists longer than two elements are traced by their third element, where the offending
        // option sits; shorter ones by their first.
        SCOPED_TRACE(args.size() > 2 ? args[2] : args[0]);
        EXPECT_TRUE(std::holds_alternative<UsageError>(parseoptions(args)));
    }
    // --help alone needs no output and no mailbox.
    const auto help = parseoptions({"--help"});
    ASSERT_TRUE(std::holds_alternative<Parsed>(help));
    EXPECT_EQ(std::get<Parsed>(help).action, Action::help);
}

// Every case meets an existing out.txt holding "precious". The first fails because -y is missing.
// The others, each with -y, fail on the separator, the filter content, a missing filter file or a
// missing mailbox. All exit with 1 and leave the bytes unchanged, so every check comes before the
// output is replaced.
TEST(CliHarvest, RefusalsLeaveTheOutputUntouched) {
    TempFolder dir;
    const std::string mailbox = dir.write("m.dbx", "<a@b.cd>");
    const std::string output = dir.write("out.txt", "precious");
    dir.write("bad.flt", "dbxfilter=OK\r\n");

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"-o", output, mailbox}, "already exists"},
        {{"-y", "--separator", "1&2&3", "-o", output, mailbox}, "Malformed separator code"},
        {{"-y", "-f", dir.file("bad.flt"), "-o", output, mailbox}, "Invalid dbx-filter!"},
        {{"-y", "-f", dir.file("none.flt"), "-o", output, mailbox}, "Cannot open file"},
        {{"-y", "-o", output, dir.file("none.dbx")}, "DBX-file does not exist!??? Please check input data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun run = runcli(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(readbytes(output), "precious");
    }
}

TEST(CliHarvest, UnwritableOutputFails) {
    TempFolder dir;
    const std::string mailbox = dir.write("m.dbx", "<a@b.cd>");
    // The output's parent folder does not exist, so writing fails with exit 1 and the path in the
    // message.
    const CliRun run = runcli({"-o", dir.file("missing/out.txt"), mailbox});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Error: Unable to write to output-file: " + dir.file("missing/out.txt")),
              std::string::npos);
}

// Files are written out of order, yet the output comes a, b, c: name order, whatever the
// extension's case. notes.txt and the folder named sub.dbx are skipped.
TEST(CliHarvest, FolderInputTakesDbxFilesOfAnyCaseInNameOrder) {
    TempFolder dir;
    std::filesystem::create_directory(dir.file("mail"));
    dir.write("mail/b.DBX", "<b@x.org>");
    dir.write("mail/a.dbx", "<a@x.org>");
    dir.write("mail/c.Dbx", "<c@x.org>");
    dir.write("mail/notes.txt", "<n@x.org>");
    std::filesystem::create_directory(dir.file("mail/sub.dbx"));
    const CliRun run = runcli({"-q", "--no-header", "-o", dir.file("out.txt"), dir.file("mail")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readbytes(dir.file("out.txt")), "a@x.org\r\nb@x.org\r\nc@x.org\r\n");
    // No autoremove.tmp may be left in the folder after the run.
    EXPECT_FALSE(std::filesystem::exists(dir.file("autoremove.tmp")));
}

TEST(CliHarvest, DoublesSpanAllInputsAndOneHeader) {
    TempFolder dir;
    const std::string one = dir.write("1.dbx", "<Same@X.org> <one@x.org>");
    const std::string two = dir.write("2.dbx", "<same@x.org> <two@x.org>");
    EXPECT_EQ(runcli({"-q", "-o", dir.file("out.txt"), one, two}).status, 0);
    EXPECT_EQ(readbytes(dir.file("out.txt")), "E-mail Address\r\nsame@x.org\r\none@x.org\r\ntwo@x.org\r\n");
    // With --no-doubles every occurrence is kept, four addresses in all.
    EXPECT_EQ(runcli({"-q", "-y", "--no-doubles", "-o", dir.file("out.txt"), one, two}).status, 0);
    EXPECT_EQ(readbytes(dir.file("out.txt")),
              "E-mail Address\r\nsame@x.org\r\none@x.org\r\nsame@x.org\r\ntwo@x.org\r\n");
}

// Separator 44 follows every address with a comma, the last one included. --csv ignores the
// separator and writes \r\n lines. An empty separator runs the addresses together.
TEST(CliHarvest, CsvOverridesSeparator) {
    TempFolder dir;
    const std::string mailbox = dir.write("m.dbx", "<a@x.org><b@x.org>");
    EXPECT_EQ(runcli({"-q", "--no-header", "--separator", "44", "-o", dir.file("comma.txt"), mailbox}).status,
              0);
    EXPECT_EQ(readbytes(dir.file("comma.txt")), "a@x.org,b@x.org,");
    EXPECT_EQ(
        runcli({"-q", "--no-header", "--separator", "44", "--csv", "-o", dir.file("o.csv"), mailbox}).status,
        0);
    EXPECT_EQ(readbytes(dir.file("o.csv")), "a@x.org\r\nb@x.org\r\n");
    EXPECT_EQ(runcli({"-q", "--no-header", "--separator", "", "-o", dir.file("none.txt"), mailbox}).status,
              0);
    EXPECT_EQ(readbytes(dir.file("none.txt")), "a@x.orgb@x.org");
}

TEST(CliHarvest, ExcludedFileListsEveryExclusionInOrder) {
    TempFolder dir;
    const std::string mailbox =
        dir.write("m.dbx", "<Me@Home.org> <LongLongLong@example.org> <ok@x.org> <me@home.org> <ok@x.org>");
    const CliRun run = runcli({"-q", "--no-header", "--item", "me@", "--longer", "15", "--excluded",
                               dir.file("ex.txt"), "-o", dir.file("out.txt"), mailbox});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readbytes(dir.file("out.txt")), "ok@x.org\r\n");
    // Length exclusions keep the capitals as read; item exclusions are lower-cased; doubles are not listed.
    EXPECT_EQ(readbytes(dir.file("ex.txt")), "me@home.org\r\nLongLongLong@example.org\r\nme@home.org\r\n");
}

TEST(CliHarvest, FilterFileThenOptionsInOrder) {
    TempFolder dir;
    const std::string mailbox = dir.write("m.dbx", "<skip@x.org> <abcdefghij@x.org> <me@x.org>");
    // longer=N with a limit of 40: the changed limit text turns Longer on again, as in the window.
    const std::string filter = dir.write(
        "f.flt", "dbxfilter=ok\r\nfilteritems=Y\r\ndoubles=Y\r\nlonger=N\r\nlongerthan=12\r\nitem1=skip\r\n");
    EXPECT_EQ(runcli({"-q", "--no-header", "-f", filter, "--item", "me@", "-o", dir.file("out.txt"), mailbox})
                  .status,
              0);
    EXPECT_EQ(readbytes(dir.file("out.txt")), "");
    EXPECT_EQ(
        runcli({"-q", "-y", "--no-header", "-f", filter, "--no-longer", "-o", dir.file("out.txt"), mailbox})
            .status,
        0);
    EXPECT_EQ(readbytes(dir.file("out.txt")), "abcdefghij@x.org\r\nme@x.org\r\n");
}

// The window's run and the command line give the same bytes for the same input and filter.
TEST(CliHarvest, SameOutputAsTheWindowsRun) {
    TempFolder dir;
    std::string mail;
    for (int i = 0; i < 3000; ++i)
        mail += "From: \"User " + std::to_string(i) + "\" <User" + std::to_string(i % 700) +
                "@Example.com>\r\n<td class=x>text</td> <postmaster@bounce.org>\r\n";
    const std::string mailbox = dir.write("m.dbx", mail);

    pellacot::testing::QuietRunHost host;
    RunRequest request;
    request.mailboxpath = mailbox;
    request.outputpath = dir.file("window.txt");
    request.separatorcode = "13&10";
    request.header = true;
    // outputfolder is where the window's run keeps its temporary file.
    request.outputfolder = dir.path();
    request.filter.itemson = true;
    request.filter.items = {"postmaster@"};
    const RunResult result = runinwindow(request, host);
    ASSERT_EQ(result.outcome, RunOutcome::complete);

    // The same item filter is given on the command line, with the default separator and header.
    EXPECT_EQ(runcli({"-q", "--item", "postmaster@", "-o", dir.file("cli.txt"), mailbox}).status, 0);
    const auto window = readbytes(dir.file("window.txt"));
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(result.found, 700);
    // The two outputs must match byte for byte.
    EXPECT_EQ(window, readbytes(dir.file("cli.txt")));
}

TEST(CliOptions, ShortOptionsCombineAndLongOnesTakeTheirValueInline) {
    // -q and -y combine, and -o takes the rest of its argument, "out.txt", as its value. -j2
    // carries its value attached. A lone "-" is a mailbox name, standard input.
    const Options o =
        parseok({"-qyoout.txt", "--format=json", "-j2", "-c", "-b", "--longer=40", "a.dbx", "-"});
    EXPECT_TRUE(o.quiet);
    EXPECT_TRUE(o.overwrite);
    EXPECT_EQ(o.output, "out.txt");
    EXPECT_EQ(o.format, "json");
    EXPECT_EQ(o.jobs, 2u);
    EXPECT_TRUE(o.contacts && o.bodies);
    EXPECT_EQ(o.mailboxes, (std::vector<std::string>{"a.dbx", "-"}));
    // -b needs -c, -j needs at least one thread, and "-" may appear only once.
    const std::vector<std::vector<std::string>> bad = {
        {"-o", "x", "-F", "xml", "m"},  // no such format
        {"-o", "x", "-j", "0", "m"},    // no threads
        {"-o", "x", "-b", "m"},         // bodies without contacts
        {"-o", "x", "-", "-"},          // standard input twice
        {"-o", "x", "--longer", "1e3", "m"},
    };
    for (const auto& args : bad)
        EXPECT_TRUE(std::holds_alternative<UsageError>(parseoptions(args))) << args[2];
}

// An Outlook data file in contacts mode: read through its own reader, and
// an addressee it knows only by an Exchange name is told, not lost unsaid.
TEST(CliHarvest, ContactsReadsAnOutlookDataFileAndTellsWhatItLeftOut) {
    TempFolder dir;
    const CliRun run = runcli({"-c", "--no-header", "-F", "lines", "-o", dir.file("out.txt"),
                               std::string(PELLACOT_ARCHIVES) + "/testPST.pst"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string out = readbytes(dir.file("out.txt")).value_or("");
    for (const char* address : {"kottmann@gmail.com", "lfcnassif@gmail.com", "hong-thai.nguyen@polyspot.com"})
        EXPECT_NE(out.find(address), std::string::npos) << address;
    // The notice goes to standard error, as does the rest of the summary.
    EXPECT_NE(run.err.find("1 addressee was left out"), std::string::npos) << run.err;
}

// Contacts mode with the texts over a real mbox holding crafted messages
// (groups nested a hundred thousand deep, MIME parts nested thousands deep)
// among ordinary ones: the run ends normally with every ordinary address,
// and tells what it left unread, on one thread or several.
// Files of a mail folder that are no mail are passed over, and the user is
// told how many.
TEST(CliHarvest, FilesPassedOverInAFolderAreTold) {
    // Each case gives a folder's extra files; standard error stays empty when nothing is told, and
    // otherwise holds one prefixed line.
    for (const pellacot::testing::PassedOver& c : pellacot::testing::passedover) {
        SCOPED_TRACE(c.notes);
        TempFolder dir;
        const std::string folder = pellacot::testing::mailfolderwithnotes(dir, c.notes);
        const CliRun run = runcli({"-q", "-y", "-c", "-F", "lines", "-o", dir.file("out.txt"), folder});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readbytes(dir.file("out.txt")), "one@example.org\n");
        EXPECT_EQ(run.err, c.told.empty() ? "" : "pellacot-cli: " + c.told + "\n");
    }
}

TEST(CliHarvest, CraftedNestingIsLeftUnreadAndTold) {
    TempFolder dir;
    const std::string from = "From someone@example.com Mon Jan  6 10:00:00 2003\n";
    std::string nested = "From: parts@example.com\nContent-Type: multipart/mixed; boundary=b0\n\n";
    for (int i = 0; i < 3000; ++i)
        nested += "--b" + std::to_string(i) + "\nContent-Type: multipart/mixed; boundary=b" +
                  std::to_string(i + 1) + "\n\n";
    std::string groups = "From: ";
    for (int i = 0; i < 100000; ++i) groups += "g:";
    const std::string mbox = from + "From: one@example.com\n\ntext one.text@example.com\n\n" + from + groups +
                             "deep@example.com\nTo: two@example.com\n\ntext two.text@example.com\n\n" + from +
                             nested + "\n" + from + "From: three@example.com\n\n";
    const std::string mailbox = dir.write("crafted.mbox", mbox);
    // Both a single thread and three threads must give the same output and the same notices.
    for (const std::string jobs : {"1", "3"}) {
        const CliRun run =
            runcli({"-q", "-y", "-c", "-b", "-j", jobs, "-F", "lines", "-o", dir.file("out.txt"), mailbox});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readbytes(dir.file("out.txt")),
                  "one@example.com\none.text@example.com\ntwo@example.com\ntwo.text@example.com\n"
                  "parts@example.com\nthree@example.com\n");
        EXPECT_NE(run.err.find("pellacot-cli: 1 address field was left unread (nested too deeply)"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("pellacot-cli: 1 message part was left unread (nested too deeply)"),
                  std::string::npos)
            << run.err;
    }
}

// --known, repeatable: the summary tells how many addresses the books left
// out, and for a vCard folder what became of its cards.
TEST(CliHarvest, KnownBooksAndTheCardsOfAFolderAreCounted) {
    TempFolder dir;
    const std::string mailbox =
        dir.write("mail.txt", "<ann@example.org> <bob@example.org> <carol@example.org> <ann@example.org>");
    const std::string vcf = dir.write("ann.vcf", "BEGIN:VCARD\r\nEMAIL:ann@example.org\r\nEND:VCARD\r\n");
    const std::string aliases = dir.write("aliases", "alias bob <bob@example.org>\n");
    // --known repeats, in separate or inline form, and keeps the books in the order given.
    const Options o = parseok({"--known", vcf, "--known=" + aliases, "-o", "x", "m"});
    EXPECT_EQ(o.known, (std::vector<std::string>{vcf, aliases}));

    // Ann and Bob are left out by the two books, so only Carol is written, as one new card in the
    // vdir folder.
    CliRun run = runcli({"--known", vcf, "--known", aliases, "-F", "vdir", "-o", dir.file("book"), mailbox});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Found 1 addresses.\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Left out 2 addresses already known (2 addresses in 2 address books).\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Cards in " + dir.file("book") + ": 1 new, 0 updated, 0 unchanged.\n"),
              std::string::npos)
        << run.err;

    // Again into the same folder, with it as a known book too: only Bob is new now.
    run =
        runcli({"--known", vcf, "--known", dir.file("book"), "-F", "vdir", "-o", dir.file("book"), mailbox});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Left out 2 addresses already known (2 addresses in 2 address books).\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(": 1 new, 0 updated, 0 unchanged.\n"), std::string::npos) << run.err;
    std::size_t cards = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.file("book"))) ++cards;
    EXPECT_EQ(cards, 2u);

    // A missing known book fails the run with exit 1 and a single line on standard error.
    run = runcli({"--known", dir.file("nothing.vcf"), "-o", dir.file("out.txt"), mailbox});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pellacot-cli: The address book " + dir.file("nothing.vcf") +
                           " does not exist!??? Please check input data\n");
}
