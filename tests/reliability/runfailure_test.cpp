// Failures of a run made to happen for real: folders that are missing or
// read-only, files deleted or made read-only under a running scan, a full
// disk, mailboxes that cannot be read or change size while they are read.
// Whatever ends the run, the output file must hold every address kept before
// the failure, byte for byte, and the run must hand the window back.

#include "common/paths.hpp"
#include "engine/mailboxfile.hpp"
#include "engine/scanner.hpp"
#include "reliability.hpp"
#include "support/recordinghost.hpp"
#include "ui/windowrun.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <functional>

using namespace pellacot;
using namespace pellacot::testing;

namespace {

// One run on a mailbox of distinct addresses, output and temporary file in
// the test's folder unless a case moves them. The folder comes from the test
// body, so that it is removed there even when the scene ran in a child.
struct Scene {
    explicit Scene(const TempFolder& folder) : dir(folder) {
        opentoall(dir.path());
        request.mailboxpath = dir.write("mail.dbx", mailboxof(addresses));
        request.outputpath = dir.file("out.txt");
        request.outputfolder = dir.path();
        request.separatorcode = "13&10";
        request.header = true;
    }
    std::string temporary() const { return joinpath(request.outputfolder, temporaryname); }

    // Runs `action` once, from the pump, as soon as `kept` addresses are kept.
    void afterkept(std::size_t kept, std::function<void()> action) {
        host.onpump = [this, kept, action, done = false](RecordingHost&) mutable {
            if (done || host.foundLB.size() < kept) return;
            done = true;
            action();
        };
    }

    RunResult run() { return runinwindow(request, host); }

    // The run has handed the window back: not running, unlocked as often as
    // locked, no temporary file, the buttons finished only if the scan began.
    void expectclosed(bool scanned) const {
        EXPECT_FALSE(host.runflags.running);
        EXPECT_EQ(host.enables, host.disables);
        EXPECT_FALSE(exists(temporary())) << temporary();
        if (scanned) {
            ASSERT_FALSE(host.buttons.empty());
            EXPECT_EQ(host.buttons.back(), RunButtons::finished);
        } else {
            EXPECT_TRUE(host.buttons.empty());
        }
    }

    const TempFolder& dir;
    RecordingHost host;
    RunRequest request;
    std::vector<std::string> addresses = manyaddresses(8);
};

// ---------------------------------------------------------------------------
// Failures with a fixed outcome, before or during the scan.

enum class Output {
    missing,     // no output file
    headeronly,  // created, nothing kept
    kept,        // header and the first `kept` addresses
    untouched,   // the file that was there before the run
};

struct Failure {
    const char* name = "";
    bool unprivileged = false;  // runs as "nobody" in a child, so that permission bits count
    bool mounts = false;        // needs a private tmpfs (root, in a child)
    std::function<void(Scene&)> setup = {};
    // Done from the pump once three addresses are kept; empty for none.
    std::function<void(Scene&)> duringscan = {};
    std::function<std::string(const Scene&)> message = {};
    BoxKind kind = BoxKind::error;
    RunOutcome outcome = RunOutcome::notstarted;
    bool scanned = false;
    Output output = Output::missing;
    std::size_t kept = 0;  // addresses in the found list (and in the file for Output::kept)
};

const Failure failures[] = {
    {.name = "OutputFolderMissing",
     .setup = [](Scene& s) { s.request.outputpath = s.dir.file("missing/out.txt"); },
     .message = [](const Scene& s) { return outputcreatemessage(s.request.outputpath); }},
    {.name = "OutputFileReadOnlyAtStart",
     .unprivileged = true,
     .setup =
         [](Scene& s) {
             s.dir.write("out.txt", "old contents");
             ::chmod(s.request.outputpath.c_str(), 0444);
         },
     .message = [](const Scene& s) { return outputcreatemessage(s.request.outputpath); },
     .output = Output::untouched},
    {.name = "TemporaryFolderMissing",
     .setup = [](Scene& s) { s.request.outputfolder = s.dir.file("missing"); },
     .message = [](const Scene& s) { return tempcreatemessage(s.temporary()); },
     .output = Output::headeronly},
    {.name = "TemporaryFolderReadOnly",
     .unprivileged = true,
     .setup =
         [](Scene& s) {
             s.request.outputfolder = s.dir.file("readonly");
             ::mkdir(s.request.outputfolder.c_str(), 0555);
         },
     .message = [](const Scene& s) { return tempcreatemessage(s.temporary()); },
     .output = Output::headeronly},
    {.name = "TemporaryFolderOnReadOnlyTmpfs",
     .mounts = true,
     .setup =
         [](Scene& s) {
             s.request.outputfolder = s.dir.file("mnt");
             mounttmpfs(s.request.outputfolder, "64k");
             remountreadonly(s.request.outputfolder);
         },
     .message = [](const Scene& s) { return tempcreatemessage(s.temporary()); },
     .output = Output::headeronly},
    {.name = "MailboxIsAFolder",
     .setup =
         [](Scene& s) {
             s.request.mailboxpath = s.dir.file("folder.dbx");
             ::mkdir(s.request.mailboxpath.c_str(), 0755);
             s.dir.write("folder.dbx/inside.txt", "<in@side.org>");
         },
     .message =
         [](const Scene&) { return std::string("DBX-file does not exist!??? Please check input data"); },
     .kind = BoxKind::plain},
    {.name = "MailboxWithoutReadPermission",
     .unprivileged = true,
     .setup = [](Scene& s) { ::chmod(s.request.mailboxpath.c_str(), 0200); },
     .message = [](const Scene& s) { return readmessage(s.request.mailboxpath); }},
    {.name = "OutputDeletedDuringScan",
     .duringscan = [](Scene& s) { std::filesystem::remove(s.request.outputpath); },
     .message = [](const Scene& s) { return outputwritemessage(s.request.outputpath); },
     .outcome = RunOutcome::failed,
     .scanned = true,
     .kept = 3},
    {.name = "OutputMadeReadOnlyDuringScan",
     .unprivileged = true,
     .duringscan = [](Scene& s) { ::chmod(s.request.outputpath.c_str(), 0444); },
     .message = [](const Scene& s) { return outputwritemessage(s.request.outputpath); },
     .outcome = RunOutcome::failed,
     .scanned = true,
     .output = Output::kept,
     .kept = 3},
    // The address whose temporary line fails is already in the output file
    // and the found list; the two must still agree.
    {.name = "TemporaryDeletedDuringScan",
     .duringscan = [](Scene& s) { std::filesystem::remove(s.temporary()); },
     .message = [](const Scene& s) { return tempwritemessage(s.temporary()); },
     .outcome = RunOutcome::failed,
     .scanned = true,
     .output = Output::kept,
     .kept = 4},
    {.name = "TemporaryMadeReadOnlyDuringScan",
     .unprivileged = true,
     .duringscan = [](Scene& s) { ::chmod(s.temporary().c_str(), 0444); },
     .message = [](const Scene& s) { return tempwritemessage(s.temporary()); },
     .outcome = RunOutcome::failed,
     .scanned = true,
     .output = Output::kept,
     .kept = 4},
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class RunFailure : public ::testing::TestWithParam<Failure> {};

void checkfailure(const Failure& f, const TempFolder& dir) {
    Scene s(dir);
    if (f.mounts) privatemounts();
    if (f.setup) f.setup(s);
    // The files the case prepared belong to root; the run does not.
    if (f.unprivileged) dropprivileges();
    const bool existed = exists(s.request.outputpath);
    const std::string before = filebytes(s.request.outputpath);
    if (f.duringscan) s.afterkept(3, [&] { f.duringscan(s); });

    const RunResult result = s.run();

    EXPECT_EQ(result.outcome, f.outcome);
    std::vector<std::string> shown;
    if (existed) {  // the overwrite question, answered Yes
        shown.push_back("You are about to write to file " + s.request.outputpath +
                        ". You will loose all existing info in this file! Really overwrite??");
    }
    shown.push_back(f.message(s));
    ASSERT_EQ(s.host.desk.texts(), shown);
    EXPECT_EQ(s.host.desk.boxes.back().kind, f.kind);
    EXPECT_EQ(s.host.foundLB, firstof(s.addresses, f.kept));
    EXPECT_EQ(s.host.desk.beeps, 0);
    switch (f.output) {
        case Output::missing:
            EXPECT_FALSE(exists(s.request.outputpath));
            break;
        case Output::headeronly:
            EXPECT_EQ(filebytes(s.request.outputpath), outputof({}));
            break;
        case Output::kept:
            EXPECT_EQ(filebytes(s.request.outputpath), outputof(firstof(s.addresses, f.kept)));
            break;
        case Output::untouched:
            EXPECT_EQ(filebytes(s.request.outputpath), before);
            break;
    }
    s.expectclosed(f.scanned);
    // Only the checks before the lock leave it untouched.
    EXPECT_EQ(s.host.disables, f.kind == BoxKind::plain ? 0 : 1);
}

TEST_P(RunFailure, ReportsAndKeepsWhatWasKept) {
    const Failure& f = GetParam();
    const TempFolder dir;
    if (!f.unprivileged && !f.mounts) {
        checkfailure(f, dir);
        return;
    }
    PELLACOT_EXPECT_CHILD([&] { checkfailure(f, dir); });
}

INSTANTIATE_TEST_SUITE_P(Reliability, RunFailure, ::testing::ValuesIn(failures),
                         [](const ::testing::TestParamInfo<Failure>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A full disk under the output file and the temporary file.

struct FullDisk {
    const char* name;
    bool outputontmpfs;
    bool temporaryontmpfs;
};

void PrintTo(const FullDisk& c, std::ostream* os) { *os << c.name; }

class RunDiskFull : public ::testing::TestWithParam<FullDisk> {};

TEST_P(RunDiskFull, StopsAtTheFirstFailedWriteAndKeepsEveryAddressBefore) {
    const FullDisk c = GetParam();
    const TempFolder dir;
    PELLACOT_EXPECT_CHILD([&] {
        Scene s(dir);
        s.addresses = manyaddresses(3000);
        s.request.mailboxpath = s.dir.write("mail.dbx", mailboxof(s.addresses));
        privatemounts();
        const std::string small = s.dir.file("small");
        // Not a multiple of an output line (23 bytes) past the header: the
        // write that fails is cut at a page boundary inside an address.
        mounttmpfs(small, "20k");
        if (c.outputontmpfs) s.request.outputpath = small + "/out.txt";
        if (c.temporaryontmpfs) s.request.outputfolder = small;

        const RunResult result = s.run();

        EXPECT_EQ(result.outcome, RunOutcome::failed);
        const auto& found = s.host.foundLB;
        ASSERT_GT(found.size(), 0u);
        ASSERT_LT(found.size(), s.addresses.size()) << "the disk never filled";
        EXPECT_EQ(found, firstof(s.addresses, found.size()));
        // Byte for byte: no piece of the address that did not fit.
        EXPECT_TRUE(samebytes(filebytes(s.request.outputpath), outputof(found)));
        ASSERT_EQ(s.host.desk.boxes.size(), 1u);
        const std::string& text = s.host.desk.boxes[0].text;
        if (c.outputontmpfs && !c.temporaryontmpfs) {
            EXPECT_EQ(text, outputwritemessage(s.request.outputpath));
        } else if (c.temporaryontmpfs && !c.outputontmpfs) {
            EXPECT_EQ(text, tempwritemessage(s.temporary()));
        } else {
            EXPECT_TRUE(text == outputwritemessage(s.request.outputpath) ||
                        text == tempwritemessage(s.temporary()))
                << text;
        }
        s.expectclosed(true);
    });
}

INSTANTIATE_TEST_SUITE_P(Reliability, RunDiskFull,
                         ::testing::Values(FullDisk{"OutputAndTemporary", true, true},
                                           FullDisk{"OutputOnly", true, false},
                                           FullDisk{"TemporaryOnly", false, true}),
                         [](const ::testing::TestParamInfo<FullDisk>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A mailbox whose blocks cannot be read.

TEST(ReliabilityReadFailure, RunEndsWithItsMessage) {
    const std::string unreadable = unreadablefile();
    if (unreadable.empty()) GTEST_SKIP() << "no regular file here whose read(2) fails";
    const TempFolder dir;
    Scene s(dir);
    s.request.mailboxpath = unreadable;

    const RunResult result = s.run();

    EXPECT_EQ(result.outcome, RunOutcome::failed);
    EXPECT_EQ(s.host.desk.texts(), std::vector<std::string>{readmessage(unreadable)});
    EXPECT_TRUE(s.host.foundLB.empty());
    EXPECT_EQ(filebytes(s.request.outputpath), outputof({}));
    EXPECT_EQ(s.host.desk.beeps, 0);
    EXPECT_EQ(s.host.laststatus().rfind("End of searching!", 0), std::string::npos);
    s.expectclosed(true);
}

// Scanner level: a reader that fails after some blocks.
class FailingReader : public BlockReader {
public:
    FailingReader(std::string bytes, std::size_t failat) : bytes_(std::move(bytes)), failat_(failat) {}
    long read(char* buffer, std::size_t size) override {
        if (position_ >= failat_) return -1;
        const std::size_t n = std::min({size, bytes_.size() - position_, failat_ - position_});
        std::copy_n(bytes_.data() + position_, n, buffer);
        position_ += n;
        return static_cast<long>(n);
    }

private:
    std::string bytes_;
    std::size_t failat_;
    std::size_t position_ = 0;
};

class CollectingSink : public ScanSink {
public:
    void pump() override {}
    bool cancelled() const override { return false; }
    void progress(std::int64_t position) override { progressed = position; }
    bool address(std::string_view, std::string_view lower) override {
        addresses.emplace_back(lower);
        return true;
    }
    std::vector<std::string> addresses;
    std::int64_t progressed = 0;
};

TEST(ReliabilityReadFailure, ScanEndsAfterTheBlocksThatWereRead) {
    // Two whole blocks and a part; an address in each, one straddling the
    // boundary between the second and the third block.
    std::string bytes(3 * scanblocksize - 100, ' ');
    const auto place = [&](std::size_t at, const std::string& text) { bytes.replace(at, text.size(), text); };
    place(10, "<one@first.org>");
    place(scanblocksize + 10, "<two@second.org>");
    place(2 * scanblocksize - 6, "<split@third.org>");
    place(2 * scanblocksize + 100, "<four@third.org>");

    struct Case {
        std::size_t failat;
        std::vector<std::string> found;
        std::int64_t progressed;
    };
    const Case cases[] = {
        {0, {}, 0},
        {scanblocksize, {"one@first.org"}, static_cast<std::int64_t>(scanblocksize)},
        // A read that fails within a block loses the whole block.
        {scanblocksize + 2000, {"one@first.org"}, static_cast<std::int64_t>(scanblocksize)},
        {2 * scanblocksize,
         {"one@first.org", "two@second.org"},
         static_cast<std::int64_t>(2 * scanblocksize)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("read fails at byte " + std::to_string(c.failat));
        FailingReader reader(bytes, c.failat);
        CollectingSink sink;
        EXPECT_EQ(scanmailbox(reader, static_cast<std::int64_t>(bytes.size()), sink), ScanEnd::readfailed);
        EXPECT_EQ(sink.addresses, c.found);
        EXPECT_EQ(sink.progressed, c.progressed);
    }
}

// ---------------------------------------------------------------------------
// A mailbox that changes size while it is read: the end is judged at the
// first block boundary at or past the size taken at opening, and a read that
// delivers nothing ends the scan as a normal end.

struct Resize {
    const char* name;
    std::int64_t sizeatopen;
    std::int64_t sizeafter;  // set from the first pump, when the first block is read
    std::vector<std::string> found;
};

// Where the addresses stand in the mailbox at its largest.
const std::vector<std::pair<std::int64_t, std::string>> placed = {
    {100, "a1@block.one"},     {4500, "b1@block.two"},   {5990, "b2@block.two"},  // b2 straddles 6000
    {7000, "b3@block.two"},    {8185, "c1@block.three"},                          // c1 straddles 8192
    {10000, "c2@block.three"},
};

std::string resizebytes(std::int64_t size) {
    std::string bytes(static_cast<std::size_t>(size), '.');
    for (const auto& [at, address] : placed) {
        const std::string token = "<" + address + ">";
        if (at + static_cast<std::int64_t>(token.size()) > size) continue;
        bytes.replace(static_cast<std::size_t>(at), token.size(), token);
    }
    return bytes;
}

const Resize resizes[] = {
    {"ShrinksToAPartOfTheSecondBlock", 12288, 6000, {"a1@block.one", "b1@block.two"}},
    {"ShrinksToTheFirstBlock", 12288, 4096, {"a1@block.one"}},
    {"ShrinksToNothing", 12288, 0, {"a1@block.one"}},
    // Grown past the size at opening: the block that reaches that size is
    // read whole, then the scan ends; what comes after is not read.
    {"GrowsWithinTheLastBlock",
     5000,
     12288,
     {"a1@block.one", "b1@block.two", "b2@block.two", "b3@block.two"}},
    {"GrowsAfterAWholeBlock", 8192, 12288, {"a1@block.one", "b1@block.two", "b2@block.two", "b3@block.two"}},
};

void PrintTo(const Resize& c, std::ostream* os) { *os << c.name; }

class RunResize : public ::testing::TestWithParam<Resize> {};

TEST_P(RunResize, EndsAsANormalEndWithTheAddressesReadUpToThere) {
    const Resize& c = GetParam();
    const TempFolder dir;
    Scene s(dir);
    s.request.mailboxpath = s.dir.write("mail.dbx", resizebytes(c.sizeatopen));
    const std::string grown = resizebytes(std::max(c.sizeatopen, c.sizeafter));
    bool done = false;
    s.host.onpump = [&](RecordingHost&) {
        if (done) return;
        done = true;
        if (c.sizeafter > c.sizeatopen)
            s.dir.write("mail.dbx", grown);  // same bytes first, then more
        else
            ASSERT_EQ(::truncate(s.request.mailboxpath.c_str(), c.sizeafter), 0);
    };

    const RunResult result = s.run();

    EXPECT_EQ(result.outcome, RunOutcome::complete);
    EXPECT_EQ(s.host.foundLB, c.found);
    EXPECT_EQ(filebytes(s.request.outputpath), outputof(c.found));
    EXPECT_EQ(s.host.progressmaximum, c.sizeatopen);
    EXPECT_EQ(s.host.desk.beeps, 1);
    EXPECT_EQ(s.host.laststatus().rfind("End of searching! It took ", 0), 0u) << s.host.laststatus();
    EXPECT_NE(s.host.laststatus().find(". Found " + std::to_string(c.found.size()) + " addresses."),
              std::string::npos)
        << s.host.laststatus();
    s.expectclosed(true);
}

INSTANTIATE_TEST_SUITE_P(Reliability, RunResize, ::testing::ValuesIn(resizes),
                         [](const ::testing::TestParamInfo<Resize>& info) { return info.param.name; });

}  // namespace
