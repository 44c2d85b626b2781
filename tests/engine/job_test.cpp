#include "engine/job.hpp"

#include "common/textfile.hpp"
#include "engine/checks.hpp"
#include "support/dbxwriter.hpp"
#include "support/jobrun.hpp"
#include "support/systemfiles.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pellacot {
namespace {

using testing::exists;
using testing::readbytes;
using testing::TempFolder;
using testing::writebytes;
using Strings = std::vector<std::string>;

// Every event in one log, and a hook to act from inside the scan.
class RecordingEvents : public HarvestEvents {
public:
    void started() override { log.push_back("started"); }
    void mailboxopened(std::string_view path, std::int64_t size) override {
        log.push_back("opened:" + std::string(path) + ":" + std::to_string(size));
    }
    void scanning(std::int64_t total) override { log.push_back("scanning:" + std::to_string(total)); }
    void mailboxstarted(std::size_t index, std::string_view) override {
        log.push_back("mailbox:" + std::to_string(index));
    }
    void found(std::string_view address, std::string_view name) override {
        found_.emplace_back(address);
        names_.emplace_back(name);
        if (onfound) onfound(*this);
    }
    void excluded(std::string_view entry) override { excluded_.emplace_back(entry); }
    void progress(std::int64_t position) override { progress_.push_back(position); }
    bool cancelled() override { return cancel; }
    void failed(const HarvestError& error) override {
        log.push_back("failed:" + error.message);
        errors.push_back(error);
    }
    void scanended(const HarvestResult& result) override {
        log.push_back("ended:" + std::to_string(result.kept));
    }
    void closing() override { log.push_back("closing"); }
    void warning(std::string_view text) override { warnings_.emplace_back(text); }

    Strings log;
    Strings found_;
    Strings names_;
    Strings warnings_;
    Strings excluded_;
    std::vector<std::int64_t> progress_;
    std::vector<HarvestError> errors;  // every failure told, in order
    bool cancel = false;
    std::function<void(RecordingEvents&)> onfound;
};

const std::string header = "E-mail Address\r\n";

struct JobScenario : testing::JobRun<RecordingEvents> {
    JobScenario() {
        request.mailboxes = {dir / "Inbox.dbx"};
        request.outputpath = dir / "out.txt";
        request.filter.longeron = false;
    }
};

TEST(Job, SeveralMailboxesIntoOneOutputInOrder) {
    JobScenario s;
    s.request.mailboxes = {s.dir.write("one.dbx", "<a@b.cd> <d@e.fg>"),
                           s.dir.write("two.dbx", "<D@E.FG> <g@h.ij>")};
    const HarvestResult result = s.run();
    EXPECT_EQ(result.outcome, HarvestOutcome::complete);
    EXPECT_EQ(result.kept, 3);
    EXPECT_TRUE(s.events.errors.empty());
    EXPECT_EQ(s.events.found_, (Strings{"a@b.cd", "d@e.fg", "g@h.ij"}))
        << "doubles are judged across mailboxes";
    EXPECT_EQ(s.events.progress_, (std::vector<std::int64_t>{17, 34}));
    EXPECT_EQ(s.output(), header + "a@b.cd\r\nd@e.fg\r\ng@h.ij\r\n");
    // Both mailboxes are checked before the output exists; events in their order.
    EXPECT_EQ(s.events.log, (Strings{"started", "opened:" + s.request.mailboxes[0] + ":17",
                                     "opened:" + s.request.mailboxes[1] + ":17", "scanning:34", "mailbox:0",
                                     "mailbox:1", "ended:3", "closing"}));
}

// The same-file refusals, by what a path names rather than how it is spelt.
TEST(Job, RefusesEveryWriteOverAFileTheRunReadsOrWrites) {
    struct Case {
        const char* name;
        std::function<void(JobScenario&)> setup;
        std::string message;               // a part of the refusal's text
        std::string (*needs)() = nullptr;  // what the system must have, when not every system has it
    };
    const auto linkto = [](const std::string& target, const std::string& link) {
        ASSERT_TRUE(testing::makesymlink(target, link));
    };
    const Case cases[] = {
        {"output is the mailbox", [](JobScenario& s) { s.request.outputpath = s.request.mailboxes[0]; },
         "The output-file is the dbx-file itself!"},
        {"output is the mailbox spelt another way",
         [](JobScenario& s) {
             s.request.outputpath =
                 s.dir.path() + "/../" + s.dir.path().substr(s.dir.path().rfind('/') + 1) + "/Inbox.dbx";
         },
         "The output-file is the dbx-file itself!"},
        {"output is a hard link to the mailbox",
         [](JobScenario& s) {
             ASSERT_TRUE(testing::makehardlink(s.request.mailboxes[0], s.dir / "hard.txt"));
             s.request.outputpath = s.dir / "hard.txt";
         },
         "The output-file is the dbx-file itself!"},
        {"output is a symlink to the mailbox",
         [&](JobScenario& s) {
             linkto(s.request.mailboxes[0], s.dir / "soft.txt");
             s.request.outputpath = s.dir / "soft.txt";
         },
         "The output-file is the dbx-file itself!", testing::nosymlinks},
        {"output is the filter file",
         [](JobScenario& s) {
             s.request.protectedpaths = {s.dir.write("my.flt", "dbxfilter=ok\r\n")};
             s.request.outputpath = s.dir / "./my.flt";
         },
         "The output-file is the filter-file"},
        {"excluded file is the mailbox",
         [](JobScenario& s) { s.request.excludedpath = s.dir / "./Inbox.dbx"; }, "excluded addresses"},
        {"excluded file is the output", [](JobScenario& s) { s.request.excludedpath = s.request.outputpath; },
         "excluded addresses"},
        {"excluded file is the filter file",
         [](JobScenario& s) {
             s.request.protectedpaths = {s.dir.write("my.flt", "dbxfilter=ok\r\n")};
             s.request.excludedpath = s.dir / "my.flt";
         },
         "excluded addresses"},
        {"excluded file does not exist yet but is the output spelt another way",
         [](JobScenario& s) { s.request.excludedpath = s.dir / "./out.txt"; }, "excluded addresses"},
        {"mailbox is the temporary file",
         [](JobScenario& s) {
             s.request.temporaryfolder = s.dir.path();
             s.request.mailboxes = {s.dir.write(temporaryname, "<a@b.cd>")};
         },
         "is needed as temporary file"},
        {"output is the temporary file",
         [](JobScenario& s) {
             s.request.temporaryfolder = s.dir.path();
             s.request.outputpath = s.dir / temporaryname;
         },
         "is needed as temporary file"},
        {"output is a FIFO", [](JobScenario& s) { ASSERT_TRUE(testing::makefifo(s.request.outputpath)); },
         "please enter a valid path", testing::nofifos},
        {"output is a device other than the null device",
         [](JobScenario& s) { s.request.outputpath = "/dev/zero"; }, "please enter a valid path",
         testing::nodevices},
        {"output is a folder", [](JobScenario& s) { s.request.outputpath = s.dir.path(); },
         "please enter a valid path"},
        {"output exists and may not be replaced", [](JobScenario& s) { s.dir.write("out.txt", "mine"); },
         "already exists"},
        {"excluded file exists and may not be replaced",
         [](JobScenario& s) { s.request.excludedpath = s.dir.write("ex.txt", "notes"); }, "already exists"},
        {"malformed separator code", [](JobScenario& s) { s.request.separatorcode = "13&x"; },
         "Malformed separator code"},
        {"length limit that is no number",
         [](JobScenario& s) {
             s.request.filter.longeron = true;
             s.request.filter.longerthan = std::string(100000, '9') + "x";
         },
         "is not a whole number"},
        {"missing mailbox", [](JobScenario& s) { s.request.mailboxes.push_back(s.dir / "gone.dbx"); },
         "DBX-file does not exist!??? Please check input data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs != nullptr && testing::skippedcase(c.name, c.needs())) continue;
        JobScenario s;
        s.dir.write("Inbox.dbx", "<a@b.cd> <e@f.gh>");
        c.setup(s);
        std::map<std::string, std::optional<std::string>> before;
        for (const auto& entry : std::filesystem::directory_iterator(s.dir.path()))
            before[entry.path().string()] =
                entry.is_regular_file() ? readbytes(entry.path().string()) : std::nullopt;

        const auto refusal = checkrequest(s.request);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_NE(refusal->message.find(c.message), std::string::npos) << refusal->message;
        EXPECT_LT(refusal->message.size(), 400u) << "a user's value is cut in the message";
        const HarvestResult result = s.run();
        EXPECT_EQ(result.outcome, HarvestOutcome::refused);
        ASSERT_EQ(s.events.errors.size(), 1u);
        EXPECT_EQ(s.events.errors[0].kind, refusal->kind);
        EXPECT_EQ(s.events.log, Strings{"failed:" + refusal->message}) << "nothing starts";

        std::map<std::string, std::optional<std::string>> after;
        for (const auto& entry : std::filesystem::directory_iterator(s.dir.path()))
            after[entry.path().string()] =
                entry.is_regular_file() ? readbytes(entry.path().string()) : std::nullopt;
        EXPECT_EQ(after, before) << "every file as it was";
    }
}

TEST(Job, AMailboxThatCannotBeReadLeavesTheOldOutputAlone) {
    JobScenario s;
    s.request.mailboxes = {s.dir.write("one.dbx", "<a@b.cd>"), s.dir / "pipe.dbx"};
    if (const std::string why = testing::nofifos(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(testing::makefifo(s.request.mailboxes[1]));
    s.dir.write("out.txt", "the old output");
    s.request.overwrite = true;
    const HarvestResult result = s.run();
    EXPECT_EQ(result.outcome, HarvestOutcome::refused);
    ASSERT_EQ(s.events.errors.size(), 1u);
    EXPECT_EQ(s.events.errors[0].message, "Error: Unable to read dbx-file: " + s.request.mailboxes[1]);
    EXPECT_EQ(s.output(), "the old output");
    EXPECT_EQ(s.events.log.back(), "closing");
}

TEST(Job, AnEmptyMailboxIsAnInputErrorNamingTheMailbox) {
    JobScenario s;
    s.request.mailboxes = {s.dir.write("one.dbx", "<a@b.cd>"), s.dir.write("empty.dbx", "")};
    EXPECT_EQ(s.run().outcome, HarvestOutcome::refused);
    ASSERT_EQ(s.events.errors.size(), 1u);
    EXPECT_EQ(s.events.errors[0].kind, ErrorKind::input);
    EXPECT_EQ(s.events.errors[0].message, "DBX-file is empty!??? Please choose other file!!!");
    EXPECT_EQ(s.events.errors[0].mailbox, s.request.mailboxes[1]);
    EXPECT_FALSE(exists(s.request.outputpath));
}

// A command line's output is written in blocks, a window's per address: the
// bytes are the same, and a cancelled run still ends on a whole entry.
TEST(Job, GatheredWritesGiveTheSameBytesAndEndOnAWholeEntry) {
    std::string mail;
    for (int i = 0; i < 60000; ++i) mail += "<user" + std::to_string(i) + "@example.org> ";
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "complete");
        std::string outputs[2];
        for (const bool eachaddress : {true, false}) {
            JobScenario s;
            s.request.mailboxes = {s.dir.write("m.dbx", mail)};
            s.request.writeeachaddress = eachaddress;
            s.request.separatorcode = "44";
            s.events.onfound = [&](RecordingEvents& e) {
                if (cancel && e.found_.size() == 45000) e.cancel = true;
            };
            const HarvestResult result = s.run();
            EXPECT_EQ(result.outcome, cancel ? HarvestOutcome::cancelled : HarvestOutcome::complete);
            const std::string output = s.output();
            outputs[eachaddress ? 0 : 1] = output;
            EXPECT_EQ(output.back(), ',');
            EXPECT_EQ(static_cast<std::int64_t>(std::count(output.begin(), output.end(), ',')), result.kept);
        }
        EXPECT_EQ(outputs[0], outputs[1]);
    }
}

TEST(Job, TheTemporaryFileLivesOnlyWhileTheRunDoes) {
    JobScenario s;
    s.request.mailboxes = {s.dir.write("m.dbx", "<a@b.cd> <e@f.gh>")};
    s.request.temporaryfolder = s.dir.path();
    const std::string temporary = s.dir / temporaryname;
    std::string seen;
    s.events.onfound = [&](RecordingEvents&) { seen = readbytes(temporary).value_or("<none>"); };
    EXPECT_EQ(s.run().outcome, HarvestOutcome::complete);
    EXPECT_EQ(seen, "a@b.cd\r\n") << "each kept address is in it before the next is looked at";
    EXPECT_FALSE(exists(temporary));

    // Without a temporary folder there is no such file at all.
    JobScenario t;
    t.request.mailboxes = {t.dir.write("m.dbx", "<a@b.cd>")};
    bool any = false;
    t.events.onfound = [&](RecordingEvents&) { any = exists(t.dir / temporaryname); };
    EXPECT_EQ(t.run().outcome, HarvestOutcome::complete);
    EXPECT_FALSE(any);
}

TEST(Job, ARunThatFailsBeforeItsTemporaryFileLeavesSomeoneElsesAlone) {
    JobScenario s;
    s.request.mailboxes = {s.dir.write("m.dbx", "<a@b.cd>")};
    s.request.temporaryfolder = s.dir.path();
    s.request.outputpath = s.dir / "missing-folder/out.txt";
    const std::string temporary = s.dir.write(temporaryname, "another run's addresses\r\n");
    const HarvestResult result = s.run();
    EXPECT_EQ(result.outcome, HarvestOutcome::refused);
    EXPECT_EQ(readbytes(temporary), std::optional<std::string>("another run's addresses\r\n"));
}

TEST(Job, TheExcludedFileListsEveryExclusionInOrder) {
    JobScenario s;
    s.request.mailboxes = {s.dir.write("m.dbx", "<VeryLongName@example.org> <me@x.org> <a@b.cd> <a@b.cd>")};
    s.request.filter.longeron = true;
    s.request.filter.longerthan = "12";
    s.request.filter.itemson = true;
    s.request.filter.items = {"me@"};
    s.request.excludedpath = s.dir / "ex.txt";
    EXPECT_EQ(s.run().outcome, HarvestOutcome::complete);
    EXPECT_EQ(readbytes(s.dir / "ex.txt"),
              std::optional<std::string>("VeryLongName@example.org\r\nme@x.org\r\n"));
    EXPECT_EQ(s.events.excluded_, (Strings{"VeryLongName@example.org", "me@x.org"}));
}

}  // namespace
}  // namespace pellacot

namespace pellacot {
namespace {

// Mail with every awkward case for a cut: tokens across part boundaries, a '<'
// inside a token, spoilt tokens, brackets in odd places, capitals, doubles.
std::string awkwardmail(unsigned seed, std::size_t size) {
    static const char* const pieces[] = {"<",  ">",  "@",          ".",      "a",        "Z",
                                         "q",  " ",  "\r\n",       "x@y.zz", "<u@v.ww>", "<A@B.CC>",
                                         "<<", ">>", "<a b@c.dd>", "-",      "_",        "<bad"};
    std::string mail;
    unsigned state = seed;
    while (mail.size() < size) {
        state = state * 1103515245u + 12345u;
        const unsigned pick = (state >> 16) % (sizeof pieces / sizeof pieces[0] + 4);
        if (pick >= sizeof pieces / sizeof pieces[0])
            mail +=
                "<user" + std::to_string((state >> 8) % 500) + "@Example" + std::to_string(pick) + ".org>";
        else
            mail += pieces[pick];
    }
    return mail;
}

// Several threads give the very bytes one thread gives: the same addresses,
// doubles judged across files in argument order, the same exclusions.
TEST(Job, ParallelScanGivesTheSequentialOutput) {
    struct Case {
        const char* name;
        std::vector<std::size_t> sizes;
    } const cases[] = {
        {"one large file", {9 << 20}},
        {"many small files with doubles across them", {3000, 70, 4096, 5000, 8191, 1, 12000}},
        {"more files than threads", {1 << 20, 3 << 20, 100000, 5 << 20, 4096 * 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        std::vector<std::string> mailboxes;
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            mailboxes.push_back(dir.write("m" + std::to_string(i) + ".dbx",
                                          awkwardmail(static_cast<unsigned>(i + 7), c.sizes[i])));
        std::string outputs[2], excluded[2];
        std::int64_t kept[2] = {0, 0};
        for (const unsigned threads : {1u, 3u}) {
            const int n = threads == 1 ? 0 : 1;
            HarvestRequest request;
            request.mailboxes = mailboxes;
            request.outputpath = dir / ("out" + std::to_string(threads) + ".txt");
            request.excludedpath = dir / ("ex" + std::to_string(threads) + ".txt");
            request.filter.longerthan = "21";
            request.filter.itemson = true;
            request.filter.items = {"user7"};
            request.writeeachaddress = false;
            request.threads = threads;
            RecordingEvents events;
            const HarvestResult result = runharvest(request, events);
            EXPECT_EQ(result.outcome, HarvestOutcome::complete);
            kept[n] = result.kept;
            outputs[n] = readbytes(request.outputpath).value_or("");
            excluded[n] = readbytes(*request.excludedpath).value_or("");
            std::int64_t total = 0;
            for (const auto& m : mailboxes) total += static_cast<std::int64_t>(std::filesystem::file_size(m));
            ASSERT_FALSE(events.progress_.empty());
            EXPECT_EQ(events.progress_.back(), total);
        }
        EXPECT_GT(kept[0], 100);
        EXPECT_EQ(kept[1], kept[0]);
        EXPECT_TRUE(outputs[1] == outputs[0]) << "the outputs differ";
        EXPECT_TRUE(excluded[1] == excluded[0]) << "the excluded lists differ";
    }
}

}  // namespace
}  // namespace pellacot

namespace pellacot {
namespace {

const std::string contactsmbox =
    "From a@b Mon Jan  6 10:00:00 2003\n"
    "From: \"Doe, John\" <John.Doe@Example.org>\n"
    "To: ann+lists@example.org, Team: bob@example.org, \"Carl\" <carl@example.org>;\n"
    "Message-ID: <id.1234@mailhost.example.net>\n"
    "Date: Mon, 6 Jan 2003 10:00:00 +0000\n"
    "\n"
    "Write to <body@example.org> and me@home.example.org.\n"
    "From a@b Tue Jan  7 10:00:00 2003\n"
    "From: =?ISO-8859-1?Q?J=FCrgen_Gro=DF?= <juergen@example.org>\n"
    "Cc: John Doe <john.doe@example.org>, a.very.long.address.indeed@example.org\n"
    "Date: Tue, 7 Jan 2003 10:00:00 +0000\n"
    "\n"
    "text\n";

// Contacts mode: the address headers with their names, never Message-ID or
// body text, through the same filter in the same order as the byte scan.
TEST(JobContacts, HeaderAddressesWithNamesThroughTheFilter) {
    JobScenario s;
    s.request.mailboxes = {s.dir.write("mail.mbox", contactsmbox)};
    s.request.mode = HarvestMode::contacts;
    s.request.filter.longeron = true;
    s.request.filter.longerthan = "30";
    s.request.lengthlimitgiven = true;  // reading messages, only a limit the user set applies
    s.request.filter.itemson = true;
    s.request.filter.items = {"carl@"};
    s.request.excludedpath = s.dir / "ex.txt";
    s.request.collectcontacts = true;
    const HarvestResult result = s.run();
    ASSERT_EQ(result.outcome, HarvestOutcome::complete);
    EXPECT_EQ(result.messages, 2);
    EXPECT_EQ(s.events.found_, (Strings{"john.doe@example.org", "ann+lists@example.org", "bob@example.org",
                                        "juergen@example.org"}));
    EXPECT_EQ(s.events.names_, (Strings{"Doe, John", "", "", "J\xc3\xbcrgen Gro\xc3\x9f"}));
    EXPECT_EQ(s.output(), header +
                              "john.doe@example.org\r\nann+lists@example.org\r\nbob@example.org\r\n"
                              "juergen@example.org\r\n");
    // An item match is listed lower-cased, a long address as written.
    EXPECT_EQ(readbytes(s.dir / "ex.txt"),
              std::optional<std::string>("carl@example.org\r\na.very.long.address.indeed@example.org\r\n"));

    ASSERT_EQ(result.contacts.size(), 4u);
    const Contact& john = result.contacts[0];
    EXPECT_EQ(john.address, "john.doe@example.org");
    EXPECT_EQ(john.messages, 2);
    EXPECT_EQ(john.first, 1041847200);  // 2003-01-06 10:00 UTC
    EXPECT_EQ(john.last, 1041933600);
    // The name he gives himself in his own From beats the later "John Doe"
    // another sender addressed him by.
    EXPECT_EQ(john.name, "Doe, John");
}

// The two messages of contactsmbox, each with CR LF line ends.
std::vector<std::string> contactsmessages() {
    std::vector<std::string> messages;
    std::size_t at = 0;
    while ((at = contactsmbox.find("From a@b", at)) != std::string::npos) {
        const std::size_t start = contactsmbox.find('\n', at) + 1;
        const std::size_t end = std::min(contactsmbox.find("From a@b", start), contactsmbox.size());
        std::string text;
        for (const char c : contactsmbox.substr(start, end - start))
            text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        messages.push_back(text);
        at = end;
    }
    return messages;
}

// The same messages read from an mbox, a .dbx file (blocks of 512 bytes, so
// headers cross them) and a Maildir give the same contacts.
TEST(JobContacts, AnyContainerOfTheSameMessagesGivesTheSameContacts) {
    const auto messages = contactsmessages();
    ASSERT_EQ(messages.size(), 2u);
    std::vector<testing::DbxMessage> dbx;
    for (const auto& m : messages) dbx.push_back({m, false});
    TempFolder dir;
    std::filesystem::create_directories(dir / "Maildir/cur");
    std::filesystem::create_directories(dir / "Maildir/new");
    dir.write("Maildir/cur/1.host:2,S", messages[0]);
    dir.write("Maildir/new/2.host", messages[1]);
    const std::vector<std::string> containers = {dir.write("mail.mbox", contactsmbox),
                                                 dir.write("mail.dbx", testing::makedbx(dbx).bytes),
                                                 dir / "Maildir"};
    std::vector<Contact> first;
    for (const std::string& container : containers) {
        SCOPED_TRACE(container);
        HarvestRequest request;
        request.mode = HarvestMode::contacts;
        request.mailboxes = {container};
        request.outputpath = dir / "out.txt";
        request.overwrite = true;
        request.filter.longeron = false;
        request.collectcontacts = true;
        RecordingEvents events;
        const HarvestResult result = runharvest(request, events);
        ASSERT_EQ(result.outcome, HarvestOutcome::complete);
        EXPECT_EQ(result.messages, 2);
        ASSERT_EQ(result.contacts.size(), 6u);
        if (first.empty())
            first = result.contacts;
        else
            EXPECT_EQ(result.contacts, first);
    }
}

// A Maildir with a Maildir++ subfolder and a folder of message files with a
// subfolder, side by side in dir.
void makemailfolders(const TempFolder& dir) {
    for (const char* sub : {"md/cur", "md/new", "md/tmp", "md/.Sent/cur", "emls/sub"})
        std::filesystem::create_directories(dir / sub);
    const auto message = [](const std::string& who) {
        return "From: " + who + " <" + who + "@example.org>\nSubject: hi\n\nbody\n";
    };
    dir.write("md/cur/1.eml", message("one"));
    dir.write("md/cur/2.eml", message("two"));
    dir.write("md/new/3.eml", message("three"));
    dir.write("md/.Sent/cur/4.eml", message("four"));
    dir.write("emls/a.eml", message("ay"));
    dir.write("emls/sub/b.eml", message("bee"));
    dir.write("linked.eml", message("linked"));
    ASSERT_TRUE(testing::makesymlink("../../linked.eml", dir / "md/cur/5.eml"));
}

// A Maildir holding `notes` files that are no message besides its two
// messages: the run reads the messages and counts the others.
TEST(JobContacts, FilesOfAFolderThatAreNoMailAreCounted) {
    for (const int notes : {0, 1, 3}) {
        SCOPED_TRACE(notes);
        JobScenario s;
        for (const char* sub : {"md/cur", "md/new", "md/tmp"})
            std::filesystem::create_directories(s.dir / sub);
        s.dir.write("md/cur/1", "From: <one@example.org>\n\nbody\n");
        s.dir.write("md/new/2", "From: <two@example.org>\n\nbody\n");
        for (int i = 0; i < notes; ++i) s.dir.write("md/cur/note" + std::to_string(i), "just a note\n");
        s.request.mode = HarvestMode::contacts;
        s.request.mailboxes = {s.dir / "md"};
        const HarvestResult result = s.run();
        EXPECT_EQ(result.outcome, HarvestOutcome::complete);
        EXPECT_EQ(s.events.found_, (Strings{"one@example.org", "two@example.org"}));
        EXPECT_EQ(result.skippedfiles, notes);
    }
}

// Every file below folder (links not followed) with its bytes, and every link with its target.
std::map<std::string, std::string> treeof(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_symlink())
            files[entry.path().string()] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[entry.path().string()] = readbytes(entry.path().string()).value_or("<unreadable>");
    }
    return files;
}

// A folder mailbox stands for every file in it and below it: writing the
// output, excluded or temporary file anywhere there, or over a message it
// reads through a link, is refused before anything is written, however the
// path is spelt.
TEST(JobContacts, NoFileIsWrittenIntoAFolderMailbox) {
    if (const std::string why = testing::nosymlinks(); !why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* name;
        std::function<void(JobScenario&)> setup;
        std::string message;  // with <dir> for the test's folder
    };
    const std::string inmd =
        "The output-file is in the mail folder <dir>/md! Please choose another output-file.";
    const Case cases[] = {
        {"output over a message", [](JobScenario& s) { s.request.outputpath = s.dir / "md/cur/2.eml"; },
         inmd},
        {"output as a new message", [](JobScenario& s) { s.request.outputpath = s.dir / "md/new/fresh"; },
         inmd},
        {"output in the Maildir's own folder",
         [](JobScenario& s) { s.request.outputpath = s.dir / "md/out.txt"; }, inmd},
        {"output in tmp/, which is never read",
         [](JobScenario& s) { s.request.outputpath = s.dir / "md/tmp/out.txt"; }, inmd},
        {"output in a Maildir++ subfolder",
         [](JobScenario& s) { s.request.outputpath = s.dir / "md/.Sent/cur/4.eml"; }, inmd},
        {"output spelt another way",
         [](JobScenario& s) { s.request.outputpath = s.dir / "md/tmp/../cur/./2.eml"; }, inmd},
        {"output through a link to a folder of the Maildir",
         [](JobScenario& s) {
             ASSERT_TRUE(testing::makesymlink("md/cur", s.dir / "view"));
             s.request.outputpath = s.dir / "view/2.eml";
         },
         inmd},
        {"output is a link that leads into the Maildir",
         [](JobScenario& s) {
             ASSERT_TRUE(testing::makesymlink("md/new/planted", s.dir / "planted.txt"));
             s.request.outputpath = s.dir / "planted.txt";
         },
         inmd},
        {"output is a message the Maildir links to",
         [](JobScenario& s) { s.request.outputpath = s.dir / "linked.eml"; },
         "The output-file is a message of the mail folder <dir>/md! Please choose another output-file."},
        {"output is a hard link to a message",
         [](JobScenario& s) {
             ASSERT_TRUE(testing::makehardlink(s.dir / "md/cur/1.eml", s.dir / "hard.eml"));
             s.request.outputpath = s.dir / "hard.eml";
         },
         "The output-file is a message of the mail folder <dir>/md! Please choose another output-file."},
        {"output in a subfolder of a folder of message files",
         [](JobScenario& s) {
             s.request.mailboxes = {s.dir / "emls"};
             s.request.outputpath = s.dir / "emls/sub/b.eml";
         },
         "The output-file is in the mail folder <dir>/emls! Please choose another output-file."},
        {"output in the second of two mailboxes",
         [](JobScenario& s) {
             s.request.mailboxes = {s.dir / "linked.eml", s.dir / "md"};
             s.request.outputpath = s.dir / "md/new/fresh";
         },
         inmd},
        {"excluded file over a message",
         [](JobScenario& s) { s.request.excludedpath = s.dir / "md/new/3.eml"; },
         "The file for the excluded addresses <dir>/md/new/3.eml is in the mail folder <dir>/md! Please "
         "choose another file."},
        {"temporary file in a folder the Maildir reads",
         [](JobScenario& s) { s.request.temporaryfolder = s.dir / "md/cur"; },
         "The file <dir>/md/cur/autoremove.tmp is needed as temporary file during a run and is in the mail "
         "folder <dir>/md! Please choose another output folder."},
        {"temporary file in the Maildir's own folder",
         [](JobScenario& s) { s.request.temporaryfolder = s.dir / "md"; },
         "The file <dir>/md/autoremove.tmp is needed as temporary file during a run and is in the mail "
         "folder <dir>/md! Please choose another output folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobScenario s;
        makemailfolders(s.dir);
        s.request.mode = HarvestMode::contacts;
        s.request.mailboxes = {s.dir / "md"};
        s.request.overwrite = true;
        c.setup(s);
        const auto before = treeof(s.dir.path());

        std::string message = c.message;
        for (std::size_t at; (at = message.find("<dir>")) != std::string::npos;)
            message.replace(at, 5, s.dir.path());
        const auto refusal = checkrequest(s.request);
        EXPECT_EQ(refusal ? refusal->message : "<no refusal>", message);
        EXPECT_EQ(refusal ? refusal->kind : ErrorKind::failure, ErrorKind::input);
        const HarvestResult result = s.run();
        EXPECT_EQ(result.outcome, HarvestOutcome::refused);
        EXPECT_EQ(s.events.log, Strings{"failed:" + message}) << "nothing starts";
        EXPECT_EQ(treeof(s.dir.path()), before) << "every file as it was";
    }
}

// The other side of the refusals: files beside a folder mailbox (one whose
// name starts like the folder's too) are no part of it, and the run reads the
// Maildir whole, its subfolder after it.
TEST(JobContacts, FilesBesideAFolderMailboxAreWritten) {
    if (const std::string why = testing::nosymlinks(); !why.empty()) GTEST_SKIP() << why;
    JobScenario s;
    makemailfolders(s.dir);
    std::filesystem::create_directories(s.dir / "mdx");
    s.request.mode = HarvestMode::contacts;
    s.request.mailboxes = {s.dir / "md/"};
    s.request.outputpath = s.dir / "md.txt";
    s.request.excludedpath = s.dir / "mdx/excluded.txt";
    s.request.temporaryfolder = s.dir.path();
    s.request.filter.itemson = true;
    s.request.filter.items = {"two@"};
    ASSERT_FALSE(checkrequest(s.request)) << checkrequest(s.request)->message;
    const HarvestResult result = s.run();
    ASSERT_EQ(result.outcome, HarvestOutcome::complete);
    // cur/ and new/ together in name order, then the subfolder.
    EXPECT_EQ(s.events.found_,
              (Strings{"one@example.org", "three@example.org", "linked@example.org", "four@example.org"}));
    EXPECT_EQ(readbytes(s.dir / "mdx/excluded.txt"), std::optional<std::string>("two@example.org\r\n"));
    EXPECT_TRUE(s.events.warnings_.empty());

    // An export of what was found follows the same rule.
    const std::vector<Contact> contacts = {Contact{"one@example.org", "One", 1, 0, 0}};
    for (const std::string& inside : {s.dir / "md/cur/people.vcf", s.dir / "md/.Sent/people.vcf"}) {
        const auto refused = exportcontactsto(inside, ExportFormat::vcard, contacts, {s.dir / "md"});
        ASSERT_TRUE(refused) << inside;
        EXPECT_EQ(refused->message, "The output-file is in the mail folder " + s.dir / "md" +
                                        "! Please choose another output-file.");
        EXPECT_FALSE(exists(inside));
    }
    EXPECT_FALSE(exportcontactsto(s.dir / "people.vcf", ExportFormat::vcard, contacts, {s.dir / "md"}));
    EXPECT_TRUE(exists(s.dir / "people.vcf"));
}

TEST(JobContacts, AFileWithNoMessagesIsRefusedNamingTheFormats) {
    JobScenario s;
    s.request.mode = HarvestMode::contacts;
    s.request.mailboxes = {s.dir.write("notes.bin", std::string("\x7f"
                                                                "ELF\x02\x01 binary junk <a@b.cd>",
                                                                24))};
    s.dir.write("out.txt", "the old output");
    s.request.overwrite = true;
    const HarvestResult result = s.run();
    EXPECT_EQ(result.outcome, HarvestOutcome::refused);
    ASSERT_EQ(s.events.errors.size(), 1u);
    const HarvestError& error = s.events.errors[0];
    EXPECT_EQ(error.kind, ErrorKind::input);
    EXPECT_NE(error.message.find("mbox"), std::string::npos) << error.message;
    EXPECT_NE(error.message.find("Maildir"), std::string::npos) << error.message;
    EXPECT_EQ(s.output(), "the old output");
}

// Parsed on several threads, messages give what one thread gives: the same
// output, exclusions and contacts, and a folder's unreadable file reported in
// its place.
TEST(JobContacts, SeveralThreadsGiveWhatOneGives) {
    TempFolder dir;
    std::string mbox;
    for (int i = 0; i < 3000; ++i) {
        mbox += "From x@y Mon Jan  6 10:00:00 2003\n";
        mbox += "From: \"Person " + std::to_string(i % 37) + "\" <p" + std::to_string(i % 211) +
                "@Example.org>\n";
        mbox += "To: team" + std::to_string(i % 13) + "@example.org, =?UTF-8?B?w4RsbGE=?= <a" +
                std::to_string(i % 7) + "@example.net>\n";
        mbox += "Date: Mon, 6 Jan 2003 10:" + std::to_string(10 + i % 50) + ":00 +0000\n\nbody " +
                std::to_string(i) + "\n";
    }
    std::filesystem::create_directories(dir / "msgs");
    dir.write("msgs/a.mbox", mbox.substr(0, mbox.find("From x@y", mbox.size() / 2)));
    dir.write("msgs/b.mbox", mbox);
    // A member whose read fails: sysfs gives the loopback's speed a size but refuses to read it.
    bool unreadable = false;
    if (testing::makesymlink("/sys/class/net/lo/speed", dir / "msgs/c.eml")) {
        const int fd = platform::openfile(dir / "msgs/c.eml", platform::openread);
        char byte;
        unreadable = fd >= 0 && platform::readsome(fd, &byte, 1) < 0;
        if (fd >= 0) platform::closefile(fd);
    }
    dir.write("msgs/d.eml", "From: Last <last@example.org>\n\nbye\n");
    std::string outputs[2], excluded[2];
    std::vector<Contact> contacts[2];
    Strings warnings[2];
    std::int64_t messages[2] = {0, 0};
    for (const unsigned threads : {1u, 3u}) {
        const int n = threads == 1 ? 0 : 1;
        HarvestRequest request;
        request.mode = HarvestMode::contacts;
        request.mailboxes = {dir.write("all.mbox", mbox), dir / "msgs"};
        request.outputpath = dir / ("out" + std::to_string(threads));
        request.excludedpath = dir / ("ex" + std::to_string(threads));
        request.filter.itemson = true;
        request.filter.items = {"p1"};
        request.filter.longerthan = "17";
        request.format = OutputFormat::exported;
        request.exportformat = ExportFormat::json;
        request.threads = threads;
        RecordingEvents events;
        const HarvestResult result = runharvest(request, events);
        ASSERT_EQ(result.outcome, HarvestOutcome::complete);
        EXPECT_GT(result.messages, 7000);
        messages[n] = result.messages;
        outputs[n] = readbytes(request.outputpath).value_or("");
        excluded[n] = readbytes(*request.excludedpath).value_or("");
        contacts[n] = result.contacts;
        warnings[n] = events.warnings_;
    }
    EXPECT_GT(contacts[0].size(), 100u);
    EXPECT_EQ(messages[1], messages[0]);
    EXPECT_EQ(contacts[1], contacts[0]);
    EXPECT_TRUE(outputs[1] == outputs[0]);
    EXPECT_TRUE(excluded[1] == excluded[0]);
    EXPECT_EQ(warnings[0].size(), unreadable ? 1u : 0u);
    EXPECT_EQ(warnings[1], warnings[0]);
}

}  // namespace
}  // namespace pellacot
