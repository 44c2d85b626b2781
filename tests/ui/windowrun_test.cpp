/*
 * Drives runinwindow, the window's search run, against a RecordingHost that logs every event,
 * status, list entry, history entry, progress step and message box, and answers questions from a
 * queue. Each test builds a RunScenario, shapes the mailbox bytes, the request and the host's
 * hooks, runs it, and checks the outcome, the files left on disk and the order of what the window
 * saw. The tests cover complete runs, filtering, separators, the checks made before a run,
 * cancels, and failures before and during the scan. Most tests end by checking that the window is
 * unlocked and the temporary file is gone. Smaller tests cover elapsedtext and separatororquit.
 */
#include "ui/windowrun.hpp"

#include "common/textfile.hpp"
#include "engine/mailboxfile.hpp"
#include "engine/scanner.hpp"
#include "output/separator.hpp"
#include "platform/files.hpp"
#include "support/passedover.hpp"
#include "support/recordinghost.hpp"
#include "support/systemfiles.hpp"
#include "support/tempfolder.hpp"
#include "ui/windowseparator.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace pellacot {
namespace {

using testing::exists;
using testing::readbytes;
using testing::RecordingHost;
using testing::TempFolder;
using testing::writebytes;
using Strings = std::vector<std::string>;
using HistoryList = std::vector<std::pair<History, std::string>>;

// The first status of every run that reaches the scan, before any address is found.
const std::string workingtext =
    "Working... please be patient! (to cancel press cancel or ctrl+alt+del and \"end task\")";
// Shown instead of the end text when a run is cancelled. No beep and no closing question go with
// it.
const std::string cancelledtext = "Cancelled searching!! Open output file to check results.";
const std::string closingquestion =
    "End of searching! Continue without opening of output file to check results?";
// Written first when request.header is set. It always ends in CRLF, whatever the separator, as the
// "" and "44" separator cases show.
const std::string header = "E-mail Address\r\n";

// Builds the expected end status from the run's own elapsedms and found, so no test depends on how
// long the scan took.
std::string endtext(const RunResult& result) {
    return "End of searching! It took " + elapsedtext(result.elapsedms) + ". Found " +
           std::to_string(result.found) + " addresses. Open output file to check results.";
}

// One run's world: a fresh folder with the mailbox, the output file and the
// temporary file, the host, and a request as the window would build it.
class RunScenario {
public:
    // Sets up the request as the window builds it by default: CRLF separator "13&10", header on,
    // doubles removed, items and length limit off. host.outputE points at the output file, so a No
    // to the closing question opens that file. The strict desk fails the test on any question for
    // which no answer was queued.
    RunScenario() {
        request.mailboxpath = dir / "Inbox.dbx";
        request.outputpath = dir / "Pellacot_Output.txt";
        request.separatorcode = "13&10";
        request.header = true;
        request.outputfolder = dir.path();
        request.filter = ExcludeFilter{};
        request.filter.itemson = false;
        request.filter.doubleson = true;
        request.filter.longeron = false;
        host.outputE = request.outputpath;
        host.desk.makestrict([](const std::string& question) {
            ADD_FAILURE() << "a question the test queued no answer for: " << question;
        });
    }

    // Writes the bytes as the whole mailbox file, replacing any earlier content.
    void mailbox(const std::string& bytes) { writebytes(request.mailboxpath, bytes); }
    // Runs with whatever answers are already queued on the desk. Tests that expect an overwrite
    // question queue their own answers.
    RunResult run() { return runinwindow(request, host); }
    // A run that reaches the closing question, answered `closing`.
    RunResult runtotheend(Answer closing = Answer::yes) {
        // One answer only fits runs with no overwrite question, that is, runs where the output
        // file does not exist yet, which is the default here.
        host.desk.answers.push_back(closing);
        return run();
    }
    // A marker text stands in for a missing file, so a comparison fails with a readable difference
    // instead of an empty optional.
    std::string output() const { return readbytes(request.outputpath).value_or("<no output file>"); }
    // The temporary file lives in outputfolder under temporaryname, not beside the mailbox. This
    // is why the missing-folder test points outputfolder elsewhere.
    std::string temporarypath() const { return request.outputfolder + "/" + temporaryname; }

    // The state every run must leave behind once it has locked the window,
    // however it ended.
    void expectwindowreleased(bool scanned) const {
        EXPECT_FALSE(host.runflags.running);
        EXPECT_GE(host.enables, 1);
        ASSERT_FALSE(host.events.empty());
        EXPECT_EQ(host.events.back(), "enableitems") << "the window is unlocked last";
        EXPECT_FALSE(exists(temporarypath())) << "the temporary file must be gone";
        if (scanned)
            EXPECT_EQ(host.buttons, (std::vector<RunButtons>{RunButtons::scanning, RunButtons::finished}));
        else
            EXPECT_TRUE(host.buttons.empty());
    }

    // A fresh folder per scenario, so the output, mailbox and temporary files of one case never
    // meet another's.
    TempFolder dir;
    RecordingHost host;
    RunRequest request;
};

// 3723456 ms splits as 1 h (3600000), leaving 123456; then 2 min (120000), leaving 3456; then 3 s
// and 456 ms.
TEST(ElapsedText, SplitsMillisecondsIntoEveryPart) {
    struct Case {
        std::int64_t ms;
        std::string text;
    } const cases[] = {
        {3723456, "1 hours, 2 minutes, 3 seconds, 456 ms"},
        {0, "0 hours, 0 minutes, 0 seconds, 0 ms"},
        {59999, "0 hours, 0 minutes, 59 seconds, 999 ms"},
        {3600000, "1 hours, 0 minutes, 0 seconds, 0 ms"},
        {2 * 86400000LL + 61001, "48 hours, 1 minutes, 1 seconds, 1 ms"},  // hours are not wrapped at a day
    };
    // The last case is 172800000 + 61001 ms, which is 48 h, 1 min, 1 s and 1 ms. Hours keep
    // counting past 24.
    for (const auto& c : cases) EXPECT_EQ(elapsedtext(c.ms), c.text) << c.ms;
}

TEST(Run, ACompleteRunWritesReportsAndReleasesEverything) {
    RunScenario s;
    // The capitalised address is kept lower-cased, and the bracketed text with spaces is not taken
    // as an address, so exactly two are found.
    const std::string bytes = "From: <Ann@Example.com>\r\nTo: <bob@example.org>, \"x\" <not an address>\r\n";
    s.mailbox(bytes);
    const RunResult result = s.runtotheend();

    EXPECT_EQ(result.outcome, RunOutcome::complete);
    EXPECT_EQ(result.found, 2);
    EXPECT_EQ(s.output(), header + "ann@example.com\r\nbob@example.org\r\n");
    EXPECT_EQ(s.host.foundLB, (Strings{"ann@example.com", "bob@example.org"}));
    EXPECT_TRUE(s.host.excludedLB.empty());
    EXPECT_EQ(s.host.statuses, (Strings{workingtext, endtext(result)}));
    EXPECT_EQ(s.host.desk.beeps, 1);
    ASSERT_EQ(s.host.desk.boxes.size(), 1u);
    EXPECT_EQ(s.host.desk.boxes[0].kind, BoxKind::confirmation);
    EXPECT_EQ(s.host.desk.boxes[0].buttons, Buttons::yesno);
    EXPECT_EQ(s.host.desk.boxes[0].text, closingquestion);
    EXPECT_TRUE(s.host.desk.opened.empty()) << "Yes opens nothing";
    // The progress range is the mailbox's size in bytes, and the last progress step reaches it.
    EXPECT_EQ(s.host.progressmaximum, static_cast<std::int64_t>(bytes.size()));
    ASSERT_FALSE(s.host.progress.empty());
    EXPECT_EQ(s.host.progress.back(), static_cast<std::int64_t>(bytes.size()));
    // Three history entries, in order: output selected, mailbox used, output opened.
    EXPECT_EQ(s.host.history, (HistoryList{{History::outputselect, s.request.outputpath},
                                           {History::dbx, s.request.mailboxpath},
                                           {History::outputopen, s.request.outputpath}}));
    // The window is locked once and, by the check below, released at the end.
    EXPECT_EQ(s.host.disables, 1);
    s.expectwindowreleased(true);

    // The order of the steps as the window sees them.
    const auto& h = s.host;
    // The output path is recorded before the lock, but the mailbox only after it. The scanning
    // buttons come before the output-open entry. Then come the progress range, the working status,
    // the beep, the end status, the closing box and the finished buttons.
    EXPECT_LT(h.eventindex("history:outputselect"), h.eventindex("disableitems"));
    EXPECT_LT(h.eventindex("disableitems"), h.eventindex("history:dbx"));
    EXPECT_LT(h.eventindex("history:dbx"), h.eventindex("buttons:scanning"));
    EXPECT_LT(h.eventindex("buttons:scanning"), h.eventindex("history:outputopen"));
    EXPECT_LT(h.eventindex("history:outputopen"), h.eventindex("progressrange:"));
    EXPECT_LT(h.eventindex("progressrange:"), h.eventindex("status:Working"));
    EXPECT_LT(h.eventindex("status:Working"), h.eventindex("beep"));
    EXPECT_LT(h.eventindex("beep"), h.eventindex("status:End of searching"));
    EXPECT_LT(h.eventindex("status:End of searching"), h.eventindex("box:End of searching"));
    EXPECT_LT(h.eventindex("box:End of searching"), h.eventindex("buttons:finished"));
}

// Reading messages from a folder, files there that are no mail are passed
// over: the end status says how many, after its usual text.
TEST(Run, TheEndStatusTellsTheFilesOfAFolderPassedOver) {
    // Each entry of testing::passedover builds a mail folder holding c.notes files that are no
    // mail. Contacts are read from that folder.
    for (const testing::PassedOver& c : testing::passedover) {
        SCOPED_TRACE(c.notes);
        RunScenario s;
        s.request.mailboxpath = testing::mailfolderwithnotes(s.dir, c.notes);
        s.request.contacts = true;
        const RunResult result = s.runtotheend();
        EXPECT_EQ(result.outcome, RunOutcome::complete);
        // An empty told text adds nothing, so the end status is then exactly endtext.
        const std::string added = c.told.empty() ? "" : " " + c.told + ".";
        EXPECT_EQ(s.host.statuses, (Strings{workingtext, endtext(result) + added}));
    }
}

// An Outlook message may name someone by an Exchange name only: the end
// status tells it after what was passed over, as the command line does.
TEST(Run, TheEndStatusTellsTheAddresseesLeftOut) {
    // A folder with one non-mail file plus a copied .msg message. The end status adds the
    // passed-over text, then the sentence about the one addressee with only an Exchange name.
    RunScenario s;
    s.request.mailboxpath = testing::mailfolderwithnotes(s.dir, 1);
    std::filesystem::copy_file(PELLACOT_ARCHIVES "/testMSG_chinese.msg", s.dir / "mail/2.msg");
    s.request.contacts = true;
    const RunResult result = s.runtotheend();
    EXPECT_EQ(result.outcome, RunOutcome::complete);
    EXPECT_EQ(s.host.statuses,
              (Strings{workingtext, endtext(result) + " " + testing::passedover[1].told +
                                        ". 1 addressee was left out: the mail folder knows them only by an "
                                        "Exchange name, with no e-mail address."}));
}

// Each case sets the three filters and lists what must land in the kept list and in the excluded
// list, in order. The output file must match the kept list.
TEST(Run, FilterDecisionsAndTheirOrder) {
    struct Case {
        const char* name;
        std::string mailbox;
        bool longeron;
        std::string longertext;
        bool itemson;
        Strings items;
        bool doubleson;
        Strings found;
        Strings excluded;
    } const cases[] = {
        {"the length limit is strict",
         "<x@y.z> <ab@y.z>",
         true,
         "5",
         false,
         {},
         false,
         {"x@y.z"},
         {"ab@y.z"}},
        {"a long address is listed as read",
         "<LONG.Name@Example.COM> <a@b.c>",
         true,
         "10",
         false,
         {},
         false,
         {"a@b.c"},
         {"LONG.Name@Example.COM"}},
        {"the length limit off keeps long addresses",
         "<LONG.Name@Example.COM>",
         false,
         "5",
         false,
         {},
         false,
         {"long.name@example.com"},
         {}},
        {"an item excludes and is listed lower-cased",
         "<Ann@Example.COM> <bob@other.org>",
         false,
         "",
         true,
         {"example"},
         false,
         {"bob@other.org"},
         {"ann@example.com"}},
        {"an item matches anywhere in the address",
         "<someone@mail.spam.net>",
         false,
         "",
         true,
         {"l.sp"},
         false,
         {},
         {"someone@mail.spam.net"}},
        {"an item with a capital never matches",
         "<Ann@Example.COM>",
         false,
         "",
         true,
         {"Example", "COM"},
         false,
         {"ann@example.com"},
         {}},
        {"an empty item matches nothing",
         "<ann@example.com>",
         false,
         "",
         true,
         {""},
         false,
         {"ann@example.com"},
         {}},
        {"an empty item list excludes nothing",
         "<ann@example.com>",
         false,
         "",
         true,
         {},
         false,
         {"ann@example.com"},
         {}},
        {"items off exclude nothing",
         "<ann@example.com>",
         false,
         "",
         false,
         {"example"},
         false,
         {"ann@example.com"},
         {}},
        {"the first matching item lists the address once",
         "<ann@example.com>",
         false,
         "",
         true,
         {"zzz", "ann", "example"},
         false,
         {},
         {"ann@example.com"}},
        {"the length limit comes before the items",
         "<Joe.Long@Example.com>",
         true,
         "5",
         true,
         {"example"},
         false,
         {},
         {"Joe.Long@Example.com"}},
        {"doubles with capitals are kept once",
         "<Ann@Example.com> <ann@example.com> <ANN@EXAMPLE.COM>",
         false,
         "",
         false,
         {},
         true,
         {"ann@example.com"},
         {}},
        {"doubles off keeps every copy",
         "<Ann@Example.com> <ann@example.com>",
         false,
         "",
         false,
         {},
         false,
         {"ann@example.com", "ann@example.com"},
         {}},
        {"an address excluded again is listed again",
         "<Ann@Example.com> <ann@example.com>",
         false,
         "",
         true,
         {"example"},
         true,
         {},
         {"ann@example.com", "ann@example.com"}},
        {"a long address is listed each time",
         "<Long@Example.com> <Long@Example.com>",
         true,
         "5",
         false,
         {},
         true,
         {},
         {"Long@Example.com", "Long@Example.com"}},
        {"an excluded address does not count as kept for doubles",
         "<bob@spam.org> <ok@b.c> <ok@b.c>",
         false,
         "",
         true,
         {"spam"},
         true,
         {"ok@b.c"},
         {"bob@spam.org"}},
        {"a limit with a sign",
         "<abcd@e.f> <abcde@f.g>",
         true,
         "+8",
         false,
         {},
         true,
         {"abcd@e.f"},
         {"abcde@f.g"}},
    };
    // The comma separator and no header make the expected output each kept address followed by
    // ",".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunScenario s;
        s.request.separatorcode = "44";
        s.request.header = false;
        s.request.filter.longeron = c.longeron;
        s.request.filter.longerthan = c.longertext;
        s.request.filter.itemson = c.itemson;
        // Items are matched anywhere in the lower-cased address. An item with a capital can
        // therefore never match, and an empty item or list excludes nothing.
        s.request.filter.items = c.items;
        // Doubles are compared lower-cased. An address excluded by the length limit or an item is
        // listed again each time it appears and does not count as already kept.
        s.request.filter.doubleson = c.doubleson;
        s.mailbox(c.mailbox);
        const RunResult result = s.runtotheend();
        EXPECT_EQ(result.outcome, RunOutcome::complete);
        EXPECT_EQ(s.host.foundLB, c.found);
        EXPECT_EQ(s.host.excludedLB, c.excluded);
        std::string expected;
        for (const auto& a : c.found) expected += a + ",";
        EXPECT_EQ(s.output(), expected);
        // found counts only the kept addresses, never the excluded ones.
        EXPECT_EQ(result.found, static_cast<std::int64_t>(c.found.size()));
    }
}

// Each case pairs a separator code and the header switch with the exact bytes of the output file.
TEST(Run, HeaderAndSeparatorsShapeTheOutputFile) {
    struct Case {
        std::string code;
        bool header;
        std::string mailbox;
        std::string expected;
    } const cases[] = {
        {"13&10", true, "<a@b.c> <d@e.f>", header + "a@b.c\r\nd@e.f\r\n"},
        {"13&10", false, "<a@b.c> <d@e.f>", "a@b.c\r\nd@e.f\r\n"},
        {"44", false, "<a@b.c> <d@e.f>", "a@b.c,d@e.f,"},
        {"", false, "<a@b.c> <d@e.f>", "a@b.cd@e.f"},
        {"", true, "<a@b.c> <d@e.f>", header + "a@b.cd@e.f"},
        {"13", false, "<a@b.c> <d@e.f>", "a@b.c\rd@e.f\r"},
        {"$0D&266", false, "<a@b.c>", "a@b.c\r\n"},
        // Nothing found: the header alone, or an empty file.
        {"13&10", true, "no addresses here <a@b>", header},
        {"13&10", false, "no addresses here <a@b>", ""},
    };
    // In the nothing-found cases, <a@b> is not taken as an address, so the file holds the header
    // alone or stays empty.
    for (const auto& c : cases) {
        SCOPED_TRACE("code '" + c.code + "' header " + std::to_string(c.header) + " mailbox " + c.mailbox);
        RunScenario s;
        s.request.separatorcode = c.code;
        s.request.header = c.header;
        s.mailbox(c.mailbox);
        const RunResult result = s.runtotheend();
        ASSERT_EQ(result.outcome, RunOutcome::complete);
        EXPECT_EQ(s.output(), c.expected);
        // Exactly two statuses, the working text and the end text, whatever the separator.
        ASSERT_EQ(s.host.statuses.size(), 2u);
        EXPECT_EQ(s.host.statuses[1], endtext(result));
    }
}

TEST(Run, NothingFoundReportsZero) {
    RunScenario s;
    // With no angle brackets nothing is found, and the end status still reports zero.
    s.mailbox("plain text, no brackets at all");
    const RunResult result = s.runtotheend();
    ASSERT_EQ(result.outcome, RunOutcome::complete);
    EXPECT_EQ(result.found, 0);
    ASSERT_EQ(s.host.statuses.size(), 2u);
    EXPECT_NE(s.host.statuses[1].find(". Found 0 addresses. Open output file to check results."),
              std::string::npos)
        << s.host.statuses[1];
}

// 300 lines name only 120 different addresses with capitals (i % 120). With doubles removed, 120
// are kept.
TEST(Run, TheFilesOnDiskFollowEveryKeptAddress) {
    RunScenario s;
    s.request.filter.doubleson = true;
    std::string bytes;
    for (int i = 0; i < 300; ++i)
        bytes += "<User" + std::to_string(i % 120) + "@Example.org> filler text\r\n";
    s.mailbox(bytes);
    int checks = 0;
    // Runs at each pump of the window's events during the run.
    s.host.onpump = [&](RecordingHost& h) {
        // Pumps before the temporary file exists, or after the run has ended, are skipped.
        if (!h.runflags.running || !exists(s.temporarypath())) return;
        // During the scan the temporary file holds exactly the kept
        // addresses and the output file is complete after each of them.
        EXPECT_EQ(readbytes(s.temporarypath()), joinlines(h.foundLB));
        EXPECT_EQ(readbytes(s.request.outputpath), header + joinlines(h.foundLB));
        ++checks;
    };
    ASSERT_EQ(s.runtotheend().outcome, RunOutcome::complete);
    // At least 300 pumps with both files checked, so the files were compared after many of the
    // kept addresses, not once at the end.
    EXPECT_GE(checks, 300);
    EXPECT_EQ(s.host.foundLB.size(), 120u);
}

// Each case must stop with a single plain box: no history, no lock, no status, and no output or
// temporary file.
TEST(Run, InputChecksStopBeforeAnythingHappens) {
    struct Case {
        const char* name;
        // Both "" cases report the missing mailbox path, even when the output path is empty too.
        // The mailbox is checked first.
        std::string mailbox;  // relative to the folder; "" for none
        std::string output;
        std::string message;
    } const cases[] = {
        {"no mailbox path", "", "out.txt", "You forgot to give a dbx-file... please check input!"},
        {"no paths at all", "", "", "You forgot to give a dbx-file... please check input!"},
        {"missing mailbox", "missing.dbx", "out.txt", "DBX-file does not exist!??? Please check input data"},
        {"mailbox is a folder", "folder.dbx", "out.txt",
         "DBX-file does not exist!??? Please check input data"},
        {"no output path", "Inbox.dbx", "", "You forgot to give an output-file... please check input data!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunScenario s;
        s.mailbox("<a@b.c>");
        // Lets the "mailbox is a folder" case name an existing directory, which counts as a
        // missing mailbox.
        std::filesystem::create_directory(s.dir / "folder.dbx");
        // An empty name gives an empty path rather than the folder's own path.
        s.request.mailboxpath = c.mailbox.empty() ? "" : s.dir / c.mailbox;
        s.request.outputpath = c.output.empty() ? "" : s.dir / c.output;
        const RunResult result = s.run();
        EXPECT_EQ(result.outcome, RunOutcome::notstarted);
        ASSERT_EQ(s.host.desk.boxes.size(), 1u);
        EXPECT_EQ(s.host.desk.boxes[0].kind, BoxKind::plain);
        EXPECT_EQ(s.host.desk.boxes[0].text, c.message);
        // Exactly one event, the box, shows the check happened before the window was touched.
        EXPECT_TRUE(s.host.events.size() == 1) << "only the box: no history, no lock, no status";
        EXPECT_FALSE(s.host.runflags.running);
        EXPECT_FALSE(exists(s.dir / "out.txt"));
        EXPECT_FALSE(exists(s.temporarypath()));
    }
}

TEST(Run, AnEmptyMailboxIsReportedAfterTheWindowIsLocked) {
    RunScenario s;
    // A mailbox of zero bytes is found empty only after the output path is recorded, the window is
    // locked and the mailbox is recorded.
    s.mailbox("");
    const RunResult result = s.run();
    EXPECT_EQ(result.outcome, RunOutcome::notstarted);
    EXPECT_EQ(s.host.desk.texts(), Strings{"DBX-file is empty!??? Please choose other file!!!"});
    EXPECT_EQ(s.host.desk.boxes[0].kind, BoxKind::plain);
    EXPECT_EQ(s.host.history, (HistoryList{{History::outputselect, s.request.outputpath},
                                           {History::dbx, s.request.mailboxpath}}));
    EXPECT_EQ(s.host.disables, 1);
    // No output file is created, no status is shown, and the buttons stay as they were.
    EXPECT_FALSE(exists(s.request.outputpath));
    EXPECT_TRUE(s.host.statuses.empty());
    s.expectwindowreleased(false);
}

// An existing output file brings a warning yes/no box before the lock. No ends the run with the
// file untouched and only the output path recorded.
TEST(Run, NoToTheOverwriteQuestionLeavesTheFileAlone) {
    RunScenario s;
    s.mailbox("<a@b.c>");
    writebytes(s.request.outputpath, "precious old addresses\r\n");
    s.host.desk.answers = {Answer::no};
    const RunResult result = s.run();
    EXPECT_EQ(result.outcome, RunOutcome::notstarted);
    ASSERT_EQ(s.host.desk.boxes.size(), 1u);
    EXPECT_EQ(s.host.desk.boxes[0].kind, BoxKind::warning);
    EXPECT_EQ(s.host.desk.boxes[0].buttons, Buttons::yesno);
    EXPECT_EQ(s.host.desk.boxes[0].text,
              "You are about to write to file " + s.request.outputpath +
                  ". You will loose all existing info in this file! Really overwrite??");
    EXPECT_EQ(s.output(), "precious old addresses\r\n");
    EXPECT_EQ(s.host.history, (HistoryList{{History::outputselect, s.request.outputpath}}));
    // The output path is recorded before the overwrite question is asked.
    EXPECT_LT(s.host.eventindex("history:outputselect"), s.host.eventindex("box:You are about"));
    EXPECT_EQ(s.host.disables, 0);
    EXPECT_FALSE(s.host.runflags.running);
    EXPECT_FALSE(exists(s.temporarypath()));
}

TEST(Run, YesToTheOverwriteQuestionRewritesTheFile) {
    RunScenario s;
    s.mailbox("<a@b.c>");
    writebytes(s.request.outputpath, "old\r\n");
    // Yes to the overwrite question, then Yes to the closing question: two boxes in all.
    s.host.desk.answers = {Answer::yes, Answer::yes};
    ASSERT_EQ(s.run().outcome, RunOutcome::complete);
    EXPECT_EQ(s.output(), header + "a@b.c\r\n");
    EXPECT_EQ(s.host.desk.boxes.size(), 2u);
}

TEST(Run, NoToTheClosingQuestionOpensTheFileTheBoxNamesNow) {
    RunScenario s;
    s.mailbox("<a@b.c>");
    // outputE is changed after the request was built. The closing No must open the path the host
    // names now, not request.outputpath.
    s.host.outputE = s.dir / "edited after the run started.txt";
    s.host.desk.answers = {Answer::no};
    ASSERT_EQ(s.run().outcome, RunOutcome::complete);
    EXPECT_EQ(s.host.desk.texts(), Strings{closingquestion}) << "no overwrite question for a new file";
    EXPECT_EQ(s.host.desk.opened, Strings{s.host.outputE});
    s.expectwindowreleased(true);
}

// No program to open the output file: the box after the question names it.
TEST(Run, NoWhenNothingCanOpenTheFileSaysWhereItIs) {
    RunScenario s;
    s.mailbox("<a@b.c>");
    // The desk reports that nothing could open the file. After the No, an OK box must name the
    // output path.
    s.host.desk.launches = false;
    s.host.desk.answers = {Answer::no};
    ASSERT_EQ(s.run().outcome, RunOutcome::complete);
    ASSERT_EQ(s.host.desk.boxes.size(), 2u);
    EXPECT_EQ(s.host.desk.boxes[0].text, closingquestion);
    EXPECT_EQ(s.host.desk.boxes[1].buttons, Buttons::ok);
    EXPECT_NE(s.host.desk.boxes[1].text.find(s.host.outputE), std::string::npos) << s.host.desk.boxes[1].text;
    s.expectwindowreleased(true);
}

TEST(Run, RunClearsAnOldCancel) {
    RunScenario s;
    s.mailbox("<a@b.c>");
    // A cancel flag left set from before does not stop the new run: it completes and keeps the
    // address.
    s.host.runflags.cancel = true;
    EXPECT_EQ(s.runtotheend().outcome, RunOutcome::complete);
    EXPECT_EQ(s.host.foundLB, Strings{"a@b.c"});
}

// Fifty lines, each with a different lower-case address, so each kept address is one more entry in
// foundLB.
class CancelTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string bytes;
        for (int i = 0; i < 50; ++i)
            bytes += "text <user" + std::to_string(i) + "@example.org> more text\r\n";
        s.mailbox(bytes);
    }
    RunScenario s;
};

TEST_F(CancelTest, CancelMidRunKeepsWhatWasKeptAndAsksNothing) {
    bool unlockedatonce = false;
    // The !cancel guard makes the hook cancel only once. cancelinwindow must clear running and
    // unlock the window before it returns, not when the scan next looks.
    s.host.onpump = [&](RecordingHost& h) {
        if (h.foundLB.size() == 3 && !h.runflags.cancel) {
            const int enables = h.enables;
            cancelinwindow(h);
            unlockedatonce = !h.runflags.running && h.enables == enables + 1;
        }
    };
    // No answers are queued, so any question asked after the cancel would fail the strict desk.
    const RunResult result = s.run();
    EXPECT_TRUE(unlockedatonce) << "Cancel clears the running flag and unlocks the window at once";
    EXPECT_EQ(result.outcome, RunOutcome::cancelled);
    EXPECT_EQ(s.host.foundLB, (Strings{"user0@example.org", "user1@example.org", "user2@example.org"}));
    // The output file holds the header and the three addresses kept before the cancel.
    EXPECT_EQ(s.output(), header + joinlines(s.host.foundLB));
    EXPECT_EQ(s.host.statuses, (Strings{workingtext, cancelledtext}));
    EXPECT_EQ(s.host.desk.beeps, 0);
    EXPECT_TRUE(s.host.desk.boxes.empty());
    EXPECT_TRUE(s.host.desk.opened.empty());
    // The cancel flag stays set after the run; only the next run clears it.
    EXPECT_TRUE(s.host.runflags.cancel);
    s.expectwindowreleased(true);
}

TEST_F(CancelTest, CancelAtTheEndOfTheFileStillCountsAsCancel) {
    // The flag goes up while the last address is kept; the scan then reaches
    // the end of the file without another pump.
    s.host.onfound = [](RecordingHost& h) {
        // onfound runs as an address is kept. At the 50th no pump follows, so the run must read
        // the flag once the scan ends.
        if (h.foundLB.size() == 50) cancelinwindow(h);
    };
    const RunResult result = s.run();
    EXPECT_EQ(result.outcome, RunOutcome::cancelled);
    EXPECT_EQ(s.host.foundLB.size(), 50u);
    EXPECT_EQ(s.host.statuses.back(), cancelledtext);
    EXPECT_EQ(s.host.desk.beeps, 0);
    EXPECT_TRUE(s.host.desk.boxes.empty());
    s.expectwindowreleased(true);
}

TEST(RunFailure, AnOutputFileThatCannotBeCreated) {
    // A path in a folder that does not exist cannot be created.
    for (const std::string name : {"no such folder/out.txt"}) {
        SCOPED_TRACE(name);
        RunScenario s;
        s.mailbox("<a@b.c>");
        s.request.outputpath = s.dir / name;
        EXPECT_EQ(s.run().outcome, RunOutcome::notstarted);
        EXPECT_EQ(s.host.desk.texts(),
                  Strings{"Error: Unable to write to output-file: " + s.request.outputpath +
                          "... please enter a valid path... see input data!"});
        EXPECT_EQ(s.host.desk.boxes[0].kind, BoxKind::error);
        // Both history entries are present, so this failure comes after the lock and the mailbox
        // entry, yet before any status or scan buttons.
        EXPECT_EQ(s.host.history, (HistoryList{{History::outputselect, s.request.outputpath},
                                               {History::dbx, s.request.mailboxpath}}));
        EXPECT_TRUE(s.host.statuses.empty());
        s.expectwindowreleased(false);
    }
}

TEST(RunFailure, AMailboxThatCannotBeOpened) {
    // Skipped where permission bits cannot make the file unreadable.
    if (testing::privileged()) GTEST_SKIP() << "root reads files whatever their permission bits";
    if (const std::string why = testing::nopermissionbits(); !why.empty()) GTEST_SKIP() << why;
    RunScenario s;
    s.mailbox("<a@b.c>");
    std::filesystem::permissions(s.request.mailboxpath, std::filesystem::perms::none);
    EXPECT_EQ(s.run().outcome, RunOutcome::notstarted);
    EXPECT_EQ(s.host.desk.texts(), Strings{"Error: Unable to read dbx-file: " + s.request.mailboxpath});
    // Only the output path is recorded: the mailbox fails to open before its history entry and
    // before any output file exists.
    EXPECT_EQ(s.host.history, (HistoryList{{History::outputselect, s.request.outputpath}}));
    EXPECT_FALSE(exists(s.request.outputpath));
    s.expectwindowreleased(false);
}

TEST(RunFailure, ATemporaryFolderThatDoesNotExist) {
    RunScenario s;
    s.mailbox("<a@b.c>");
    s.request.outputfolder = s.dir / "gone";
    // The message names the temporary file under the missing folder; its name is temporaryname.
    const std::string temporary = s.dir / "gone/autoremove.tmp";
    EXPECT_EQ(s.run().outcome, RunOutcome::notstarted);
    EXPECT_EQ(s.host.desk.texts(), Strings{"Error: Unable to write to temporary-file: " + temporary +
                                           "... . Probably disk full or folder read-only."});
    EXPECT_EQ(s.host.desk.boxes[0].kind, BoxKind::error);
    EXPECT_TRUE(s.host.statuses.empty());
    s.expectwindowreleased(false);
}

TEST(RunFailure, AnOutputFileDeletedDuringTheRun) {
    RunScenario s;
    s.mailbox("<a@b.c> <d@e.f> <g@h.i>");
    s.host.onpump = [&](RecordingHost& h) {
        // Removed once the first address is kept, so appending the second address fails.
        if (h.foundLB.size() == 1) std::filesystem::remove(s.request.outputpath);
    };
    EXPECT_EQ(s.run().outcome, RunOutcome::failed);
    EXPECT_EQ(s.host.desk.texts(), Strings{"Error: Unable to write to output-file: " + s.request.outputpath +
                                           "... probably out of diskspace or read-only folder."});
    // The second address failed, so it is neither in the kept list nor counted.
    EXPECT_EQ(s.host.foundLB, Strings{"a@b.c"}) << "the failed address is in no list";
    EXPECT_FALSE(exists(s.request.outputpath)) << "appending must not create the file again";
    EXPECT_EQ(s.host.desk.beeps, 0);
    // Only the working status is shown: no end status, no beep, and no closing question.
    EXPECT_EQ(s.host.statuses, Strings{workingtext});
    s.expectwindowreleased(true);
}

// A folder, a device or a pipe as the output is refused with the output
// file's message before anything is asked, opened or written: a pipe or a
// device could block the window for ever. (A full disk under a real output
// file is tested with a full tmpfs among the reliability tests.)
TEST(RunFailure, AnOutputThatIsNoRegularFileIsRefusedAtTheChecks) {
    // Each kind is refused with the same message as an output that cannot be created, and as the
    // first and only event.
    for (const std::string name : {"a folder", "a fifo", "/dev/full"}) {
        SCOPED_TRACE(name);
        // Cases the platform cannot set up are skipped one by one instead of failing.
        if (name == "a fifo" && testing::skippedcase(name, testing::nofifos())) continue;
        if (name == "/dev/full" && testing::skippedcase(name, testing::nodevices())) continue;
        RunScenario s;
        s.mailbox("<a@b.c>");
        std::filesystem::create_directory(s.dir / "a folder");
        if (name == "a fifo") {
            ASSERT_TRUE(testing::makefifo(s.dir / "a fifo"));
        }
        // The device name is absolute and used as it stands; the others lie in the scenario's
        // folder.
        s.request.outputpath = name[0] == '/' ? name : s.dir / name;
        EXPECT_EQ(s.run().outcome, RunOutcome::notstarted);
        EXPECT_EQ(s.host.desk.texts(),
                  Strings{"Error: Unable to write to output-file: " + s.request.outputpath +
                          "... please enter a valid path... see input data!"});
        EXPECT_EQ(s.host.desk.boxes[0].kind, BoxKind::error);
        EXPECT_EQ(s.host.events.size(), 1u) << "only the box: no history, no lock, no status";
        EXPECT_FALSE(s.host.runflags.running);
    }
}

TEST(RunFailure, ATemporaryFileDeletedDuringTheRun) {
    RunScenario s;
    s.mailbox("<a@b.c> <d@e.f> <g@h.i>");
    s.host.onpump = [&](RecordingHost& h) {
        // Removed after the first address is kept, so the second address's write to the temporary
        // file fails.
        if (h.foundLB.size() == 1) std::filesystem::remove(s.temporarypath());
    };
    EXPECT_EQ(s.run().outcome, RunOutcome::failed);
    EXPECT_EQ(s.host.desk.texts(), Strings{"Error: Unable to write to temp-file: " + s.temporarypath() +
                                           "... probably out of diskspace or read-only folder."});
    // The address was written to the output file before the temporary file failed.
    EXPECT_EQ(s.host.foundLB, (Strings{"a@b.c", "d@e.f"}));
    // Both addresses reached the output file and the kept list, then the run failed.
    EXPECT_EQ(s.output(), header + "a@b.c\r\nd@e.f\r\n");
    EXPECT_EQ(s.host.desk.beeps, 0);
    s.expectwindowreleased(true);
}

TEST(RunFailure, ALengthLimitThatIsNoNumberStopsTheRun) {
    // Letters, an empty text, a fraction and a trailing space are all refused.
    for (const std::string text : {"abc", "", "3.5", "5 "}) {
        SCOPED_TRACE("'" + text + "'");
        RunScenario s;
        s.mailbox("<a@b.c>");
        s.request.filter.longeron = true;
        s.request.filter.longerthan = text;
        EXPECT_EQ(s.run().outcome, RunOutcome::notstarted);
        ASSERT_EQ(s.host.desk.boxes.size(), 1u);
        EXPECT_EQ(s.host.desk.boxes[0].kind, BoxKind::plain);
        // The limit is checked before anything is recorded or locked: no history, no lock, no
        // files.
        EXPECT_EQ(s.host.disables, 0);
        EXPECT_FALSE(s.host.runflags.running);
        EXPECT_FALSE(exists(s.request.outputpath));
        EXPECT_FALSE(exists(s.temporarypath()));
        EXPECT_TRUE(s.host.history.empty());
    }
    // With the limit switched off its text does not matter.
    RunScenario s;
    s.mailbox("<a@b.c>");
    s.request.filter.longeron = false;
    s.request.filter.longerthan = "abc";
    // With the limit off, its text is never parsed, and the run completes.
    EXPECT_EQ(s.runtotheend().outcome, RunOutcome::complete);
}

TEST(RunFailure, AMalformedSeparatorCodeEndsTheProgramBeforeAnything) {
    RunScenario s;
    s.mailbox("<a@b.c>");
    // A code with three parts is malformed, while "13&10" has two.
    s.request.separatorcode = "1&2&3";
    // The outcome is fatal, and the desk records one quit after the error box.
    EXPECT_EQ(s.run().outcome, RunOutcome::fatal);
    EXPECT_EQ(s.host.desk.texts(),
              Strings{"The ini-file been messed up! Please delete it from program folder."});
    EXPECT_EQ(s.host.desk.boxes[0].kind, BoxKind::error);
    EXPECT_EQ(s.host.desk.fatalquits, 1);
    // The code is checked before any other step of the run.
    EXPECT_EQ(s.host.events.size(), 1u) << "nothing but the box";
    EXPECT_FALSE(exists(s.request.outputpath));
}

// Every use of a malformed code shows the box and ends the program; a good
// one shows nothing.
TEST(RunFailure, EveryMalformedSeparatorCodeShowsTheBoxAndQuits) {
    ScriptedDesktop desk;
    // Each malformed code gives nullopt, one error box with an OK button and one fatal quit. A
    // good code gives its separator with no box.
    EXPECT_EQ(separatororquit("1&2&3", desk), std::nullopt);
    EXPECT_EQ(separatororquit("13&10", desk), "\r\n");
    EXPECT_EQ(desk.fatalquits, 1);
    // A code starting with "&" is malformed too; it raises the quit count to two.
    EXPECT_EQ(separatororquit("&10", desk), std::nullopt);
    EXPECT_EQ(desk.texts(), (Strings{messedupinimessage, messedupinimessage}));
    for (const auto& box : desk.boxes) {
        EXPECT_EQ(box.kind, BoxKind::error);
        EXPECT_EQ(box.buttons, Buttons::ok);
    }
    EXPECT_EQ(desk.fatalquits, 2);
}

}  // namespace
}  // namespace pellacot

namespace pellacot {
namespace {

// The output or the temporary file over the mailbox, or over each other,
// would destroy a file of the user's: refused before anything is opened.
TEST(RunFailure, PathsThatNameTheSameFileAreRefused) {
    // Each case names two paths that are, or reach, the same file. The run must refuse it with a
    // plain box before the lock and leave the mailbox bytes as they were.
    struct Case {
        const char* name;
        std::string outputname;
        std::string mailboxname;
        std::string message;
    };
    // "./Inbox.dbx" is the mailbox under another spelling, so the check must compare the files,
    // not the path texts.
    const Case cases[] = {
        {"output is the mailbox", "Inbox.dbx", "Inbox.dbx",
         "The output-file is the dbx-file itself! Please choose another output-file."},
        {"output is the mailbox by another name", "./Inbox.dbx", "Inbox.dbx",
         "The output-file is the dbx-file itself! Please choose another output-file."},
        {"output is the temporary file", temporaryname, "Inbox.dbx", "temporary"},
        {"mailbox is the temporary file", "out.txt", temporaryname, "temporary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunScenario s;
        s.request.mailboxpath = s.dir / c.mailboxname;
        // Built by joining strings so that "./" stays in the output path.
        s.request.outputpath = s.dir.path() + "/" + c.outputname;
        s.mailbox("<a@b.cd>");
        EXPECT_EQ(s.run().outcome, RunOutcome::notstarted);
        ASSERT_EQ(s.host.desk.boxes.size(), 1u);
        EXPECT_EQ(s.host.desk.boxes[0].kind, BoxKind::plain);
        // The two temporary-file cases only require "temporary" somewhere in the box's text.
        EXPECT_NE(s.host.desk.boxes[0].text.find(c.message), std::string::npos) << s.host.desk.boxes[0].text;
        EXPECT_EQ(readbytes(s.request.mailboxpath), std::optional<std::string>("<a@b.cd>"));
        EXPECT_FALSE(s.host.runflags.running);
        EXPECT_EQ(s.host.disables, 0);
    }
}

}  // namespace
}  // namespace pellacot

namespace pellacot {
namespace {

// A FIFO would block the run until something writes to it: it is refused as unreadable.
TEST(RunFailure, AMailboxThatIsAFifoIsRefusedWithoutWaiting) {
    // Skipped where the platform cannot make a FIFO.
    if (const std::string why = testing::nofifos(); !why.empty()) GTEST_SKIP() << why;
    RunScenario s;
    // The mailbox path itself is made a FIFO, so opening it for reading could wait for a writer.
    ASSERT_TRUE(testing::makefifo(s.request.mailboxpath));
    EXPECT_EQ(s.run().outcome, RunOutcome::notstarted);
    EXPECT_EQ(s.host.desk.texts(), Strings{"Error: Unable to read dbx-file: " + s.request.mailboxpath});
    EXPECT_FALSE(exists(s.request.outputpath));
    // The read failure comes before the scan, so the buttons are never touched and the temporary
    // file is gone.
    s.expectwindowreleased(false);
}

}  // namespace
}  // namespace pellacot

namespace pellacot {
namespace {

// Whatever stands at the temporary file's name is never followed: a link or
// a pipe there stops the run with the temporary file's message and is left
// as it was; a regular file left by a crash is reused and removed.
TEST(RunFailure, TheTemporaryNameIsNeverFollowed) {
    // Each kind is put at the temporary file's name, pointing at or beside a file that must stay
    // unchanged.
    for (const std::string kind : {"link", "fifo"}) {
        SCOPED_TRACE(kind);
        if (testing::skippedcase(kind, kind == "link" ? testing::nosymlinks() : testing::nofifos())) continue;
        RunScenario s;
        s.mailbox("<a@b.c>");
        const std::string target = s.dir / "someone else's file";
        writebytes(target, "not yours");
        if (kind == "link")
            ASSERT_TRUE(testing::makesymlink(target, s.temporarypath()));
        else
            ASSERT_TRUE(testing::makefifo(s.temporarypath()));
        EXPECT_EQ(s.run().outcome, RunOutcome::notstarted);
        EXPECT_EQ(s.host.desk.texts(),
                  Strings{"Error: Unable to write to temporary-file: " + s.temporarypath() +
                          "... . Probably disk full or folder read-only."});
        EXPECT_EQ(readbytes(target), std::optional<std::string>("not yours"));
        // Read without following links: the link or FIFO must still be there, with its own type.
        const auto st = platform::statpath(s.temporarypath(), platform::Follow::none);
        ASSERT_TRUE(st.has_value()) << "left in place";
        EXPECT_EQ(st->type, kind == "link" ? platform::FileType::link : platform::FileType::other);
        EXPECT_FALSE(s.host.runflags.running);
        // The error box comes first, and the window's unlock is the last event.
        EXPECT_EQ(s.host.events.back(), "enableitems") << "the window is unlocked after the box";
    }

    // A regular file at the temporary name is taken over: the run completes, the output holds only
    // the new address and the file is removed.
    RunScenario stale;
    stale.mailbox("<a@b.c>");
    writebytes(stale.temporarypath(), "a crashed run's addresses\r\n");
    // Only the closing question is asked, since the output file does not exist yet.
    stale.host.desk.answers = {Answer::yes};
    EXPECT_EQ(stale.run().outcome, RunOutcome::complete);
    EXPECT_EQ(stale.output(), header + "a@b.c\r\n");
    EXPECT_FALSE(exists(stale.temporarypath()));
}

// An output file replaced at its path during the run (an editor's save):
// every later address goes to the file now at the path, none is lost.
TEST(RunFailure, AnOutputFileReplacedDuringTheRunGetsTheRest) {
    RunScenario s;
    s.mailbox("<a@b.c> <d@e.f> <g@h.i> <j@k.l>");
    const std::string saved = s.dir / "saved by an editor";
    // When the second address is kept, a new file holding the header and both addresses is renamed
    // over the output path.
    s.host.onfound = [&](RecordingHost& h) {
        if (h.foundLB.size() != 2) return;
        // The replacement holds exactly what the output held at that point, so the final file
        // shows no address lost or doubled.
        writebytes(saved, "E-mail Address\r\na@b.c\r\nd@e.f\r\n");
        ASSERT_EQ(std::rename(saved.c_str(), s.request.outputpath.c_str()), 0);
    };
    s.host.desk.answers = {Answer::yes};
    EXPECT_EQ(s.run().outcome, RunOutcome::complete);
    // The third and fourth addresses were appended to the new file at the path, not to the old
    // file.
    EXPECT_EQ(s.output(), header + "a@b.c\r\nd@e.f\r\ng@h.i\r\nj@k.l\r\n");
    EXPECT_EQ(s.host.foundLB.size(), 4u);
}

}  // namespace
}  // namespace pellacot
