// pellacot-cli run as a program, by a shell or by fork and exec: exit
// statuses, standard streams and pipes, signals, devices and the files a run
// may not touch. Built where a POSIX shell, fork() and kill() exist.

#include "cli/clirun.hpp"
#include "common/desktop.hpp"
#include "support/passedover.hpp"
#include "support/quiethost.hpp"
#include "support/samplemail.hpp"
#include "support/scripteddesktop.hpp"
#include "support/tempfolder.hpp"
#include "ui/windowrun.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

using namespace pellacot;
using namespace pellacot::cli;
using namespace pellacot::testing;

namespace {

int exitstatusof(const std::string& arguments) {
    const int raw = std::system((std::string(PELLACOT_CLI) + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

TEST(CliBinary, ExitStatuses) {
    TempFolder dir;
    const std::string mailbox = dir.write("m.dbx", "<a@b.cd>");
    dir.write("empty.dbx", "");
    EXPECT_EQ(exitstatusof("--help"), 0);
    EXPECT_EQ(exitstatusof("--frobnicate"), 2);
    EXPECT_EQ(exitstatusof(mailbox), 2);  // no -o
    EXPECT_EQ(exitstatusof("-q -o " + dir.file("out.txt") + " " + mailbox), 0);
    EXPECT_EQ(exitstatusof("-o " + dir.file("out.txt") + " " + mailbox), 1);  // exists, no -y
    EXPECT_EQ(exitstatusof("-y -o " + dir.file("out.txt") + " " + mailbox), 0);
    EXPECT_EQ(exitstatusof("-o " + dir.file("o2.txt") + " " + dir.file("empty.dbx")), 1);
    EXPECT_EQ(exitstatusof("-o " + dir.file("o3.txt") + " " + dir.file("missing.dbx")), 1);
}

namespace {

// Every file in the folder (and its subfolders) with its bytes.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().string()] = readbytes(entry.path()).value_or("");
    return files;
}

std::int64_t filesizeof(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

int runin(const std::string& folder, const std::string& arguments) {
    const int raw =
        std::system(("cd '" + folder + "' && " + PELLACOT_CLI + " -q " + arguments + " 2>/dev/null").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

// Runs that would write over a file the user never asked to replace: each is
// refused with a non-zero status and leaves every file byte for byte as it was.
TEST(CliBinary, RunsThatWouldDestroyAFileAreRefused) {
    struct Case {
        const char* name;
        std::string arguments;
    } const cases[] = {
        {"output is the mailbox", "-y -o Inbox.dbx Inbox.dbx"},
        {"output is the mailbox through a hard link", "-y -o hard.dbx Inbox.dbx"},
        {"output is the mailbox through a symlink", "-y -o soft.dbx Inbox.dbx"},
        {"output is the mailbox spelt another way", "-y -o ../work/Inbox.dbx Inbox.dbx"},
        {"excluded file exists, no -y", "--excluded notes.txt -o new.txt Inbox.dbx"},
        {"excluded file is the filter file", "-y -f my.flt --excluded my.flt -o new.txt Inbox.dbx"},
        {"excluded file is the output", "-y --excluded out.txt -o out.txt Inbox.dbx"},
        {"excluded file is the mailbox", "-y --excluded Inbox.dbx -o new.txt Inbox.dbx"},
        {"output is the filter file", "-y -f my.flt -o ./my.flt Inbox.dbx"},
        {"a mailbox that cannot be read, with -y", "-y -o out.txt Inbox.dbx pipe.dbx"},
        {"output is a FIFO", "-y -o pipe.dbx Inbox.dbx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder top;
        const std::string dir = top / "work";
        std::filesystem::create_directory(dir);
        writebytes(dir + "/Inbox.dbx", "<a@b.cd> <E@F.gh>");
        writebytes(dir + "/out.txt", "the old output");
        writebytes(dir + "/notes.txt", "my notes");
        writebytes(dir + "/my.flt", "dbxfilter=ok\r\nfilteritems=N\r\n");
        ASSERT_EQ(::link((dir + "/Inbox.dbx").c_str(), (dir + "/hard.dbx").c_str()), 0);
        ASSERT_EQ(::symlink("Inbox.dbx", (dir + "/soft.dbx").c_str()), 0);
        ASSERT_EQ(::mkfifo((dir + "/pipe.dbx").c_str(), 0600), 0);
        const auto before = snapshot(dir);
        EXPECT_NE(runin(dir, c.arguments), 0);
        EXPECT_EQ(snapshot(dir), before);
    }
}

// Contacts mode reads a folder mailbox whole, its subfolders too: a run that
// would write anywhere in it is refused with a non-zero status and its reason,
// and leaves every file byte for byte as it was.
TEST(CliBinary, ContactsRunsNeverWriteIntoAMailFolder) {
    const std::string inmd = "The output-file is in the mail folder md! Please choose another output-file.";
    struct Case {
        const char* name;
        std::string arguments;
        std::string message;
    } const cases[] = {
        {"output over a message of a Maildir", "-c -y -o md/cur/2.eml md", inmd},
        {"output as a message of a Maildir++ subfolder", "-c -y -o md/.Sent/new/x md", inmd},
        {"output spelt another way", "-c -y -o ../work/md/tmp/../new/x md", inmd},
        {"an address book as a new message", "-c -y -F vcard -o md/new/people.vcf md", inmd},
        {"excluded file over a message", "-c -y --excluded md/cur/3.eml -o out.txt md",
         "The file for the excluded addresses md/cur/3.eml is in the mail folder md! Please choose another "
         "file."},
        {"output in a subfolder of a folder of .eml files", "-c -y -o emls/sub/b.eml emls",
         "The output-file is in the mail folder emls! Please choose another output-file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder top;
        const std::string dir = top / "work";
        for (const char* sub : {"md/cur", "md/new", "md/tmp", "md/.Sent/cur", "md/.Sent/new", "emls/sub"})
            std::filesystem::create_directories(dir + "/" + sub);
        int n = 0;
        for (const char* path : {"md/cur/1.eml", "md/cur/2.eml", "md/cur/3.eml", "md/new/4.eml",
                                 "md/.Sent/cur/5.eml", "emls/a.eml", "emls/sub/b.eml"})
            writebytes(dir + "/" + path, "From: <m" + std::to_string(++n) + "@example.org>\n\nhi\n");
        const auto before = snapshot(dir);
        const int raw = std::system(
            ("cd '" + dir + "' && " + PELLACOT_CLI + " -q " + c.arguments + " 2>'" + top.file("err") + "'")
                .c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
        EXPECT_EQ(readbytes(top.file("err")),
                  std::optional<std::string>("pellacot-cli: " + c.message + "\n"));
        EXPECT_EQ(snapshot(dir), before);

        // Beside it, a run reads the Maildir with its subfolder.
        if (&c != &cases[0]) continue;
        EXPECT_EQ(runin(dir, "-c -F lines -o ../out.txt md"), 0);
        EXPECT_EQ(
            readbytes(top.file("out.txt")),
            std::optional<std::string>("m1@example.org\nm2@example.org\nm3@example.org\nm4@example.org\n"
                                       "m5@example.org\n"));
    }
}

// Without a temporary file of a fixed name, a mailbox of that name is just a
// mailbox, and two runs in one folder never meet.
TEST(CliBinary, RunsShareNoTemporaryFile) {
    TempFolder dir;
    writebytes(dir / "autoremove.tmp", "<a@b.cd>");
    EXPECT_EQ(runin(dir.path(), "-o out.txt autoremove.tmp"), 0);
    EXPECT_EQ(readbytes(dir / "autoremove.tmp"), std::optional<std::string>("<a@b.cd>"));
    EXPECT_EQ(readbytes(dir / "out.txt"), std::optional<std::string>("E-mail Address\r\na@b.cd\r\n"));

    std::string mail;
    for (int i = 0; i < 200000; ++i) mail += "<user" + std::to_string(i) + "@example.org>\r\n";
    writebytes(dir / "big.dbx", mail);
    const std::string command = "cd '" + dir.path() + "' && " + PELLACOT_CLI;
    const int status = std::system(
        (command + " -q -o one.txt big.dbx & " + command + " -q -o two.txt big.dbx & wait %1 && wait %2")
            .c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto one = readbytes(dir / "one.txt");
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(std::count(one->begin(), one->end(), '\n'), 200001);
    EXPECT_EQ(one, readbytes(dir / "two.txt"));
}

// SIGTERM, SIGHUP and SIGINT end a run as Cancel does: the output ends on a
// whole entry, and the exit status is 128 plus the signal's number.
TEST(CliBinary, AStopSignalEndsTheRunOnAWholeEntry) {
    TempFolder dir;
    std::string mail;
    for (int i = 0; i < 400000; ++i) mail += "<user" + std::to_string(i) + "@example.org> text text text\r\n";
    for (int round = 0; round < 8; ++round) writebytes(dir / ("m" + std::to_string(round) + ".dbx"), mail);
    int stopped = 0;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string output = dir / ("out" + std::to_string(signal) + ".txt");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::vector<std::string> args = {PELLACOT_CLI, "-q", "-j", "1", "--no-doubles", "-o", output};
            for (int round = 0; round < 8; ++round)
                args.push_back(dir / ("m" + std::to_string(round) + ".dbx"));
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // Once the output has grown past its header, the run is under way.
        for (int i = 0; i < 2000 && filesizeof(output) < 100; ++i) ::usleep(5000);
        ASSERT_EQ(::kill(child, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal instead of handling it";
        const auto bytes = readbytes(output);
        ASSERT_TRUE(bytes.has_value());
        if (WEXITSTATUS(status) == 0) continue;  // the run was over before the signal came
        ++stopped;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_GE(bytes->size(), 2u);
        EXPECT_EQ(bytes->substr(bytes->size() - 2), "\r\n");
        EXPECT_FALSE(exists(dir / "autoremove.tmp"));
    }
    EXPECT_GT(stopped, 0) << "no run was still going when its signal came";
}

// Started with stderr closed, the messages must not land in a file the run
// opens (it would take descriptor 2).
TEST(CliBinary, AClosedStandardErrorTakesNoFile) {
    TempFolder dir;
    writebytes(dir / "m.dbx", "<a@b.cd>");
    const int raw =
        std::system(("cd '" + dir.path() + "' && " + PELLACOT_CLI + " -o out.txt m.dbx 2>&-").c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    EXPECT_EQ(readbytes(dir / "out.txt"), std::optional<std::string>("E-mail Address\r\na@b.cd\r\n"));
}

namespace {

// Runs the binary with the bytes on standard input; gives its standard output.
std::string runpipe(const std::string& input, const std::string& arguments, int* status = nullptr) {
    TempFolder io;
    writebytes(io / "in", input);
    const int raw = std::system((std::string(PELLACOT_CLI) + " " + arguments + " < '" + io / "in" + "' > '" +
                                 io / "out" + "' 2>/dev/null")
                                    .c_str());
    if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return readbytes(io / "out").value_or("<none>");
}

}  // namespace

// Standard input and output, every format, NUL separation: each address once,
// in the shape its format asks for.
TEST(CliBinary, FormatsOnStandardInputAndOutput) {
    const std::string mail = "From: <Ann@Example.org>\r\nTo: <bob@example.org>, <ann@example.org>\r\n";
    struct Case {
        std::string arguments;
        std::string expected;  // the whole output, or "" to check the addresses only
        std::string marker;    // a text the format's output holds
    } const cases[] = {
        {"-q -o - -", "E-mail Address\r\nann@example.org\r\nbob@example.org\r\n", ""},
        {"-q --no-header --separator=44 -o- -", "ann@example.org,bob@example.org,", ""},
        {"-q -Flines -o - -", "ann@example.org\nbob@example.org\n", ""},
        {"-q0 -o - -", std::string("ann@example.org\0bob@example.org\0", 32), ""},
        {"-q --format=vcard -o - -", "", "BEGIN:VCARD\r\nVERSION:3.0\r\n"},
        {"-q -F csv-thunderbird -o - -", "", "Display Name"},
        {"-q -F csv-google -o - -", "", "E-mail 1 - Value"},
        {"-q -F csv-outlook -o - -", "", "E-mail Display Name"},
        {"-q -F mutt -o - -", "", "alias ann <ann@example.org>\n"},
        {"-q -F json -o - -", "", "{\"address\":\"ann@example.org\",\"name\":\"\",\"messages\":2,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        int status = -1;
        const std::string out = runpipe(mail, c.arguments, &status);
        EXPECT_EQ(status, 0);
        if (!c.expected.empty()) {
            EXPECT_EQ(out, c.expected);
            continue;
        }
        EXPECT_NE(out.find(c.marker), std::string::npos) << out;
        for (const std::string address : {"ann@example.org", "bob@example.org"}) {
            const auto first = out.find(address);
            EXPECT_NE(first, std::string::npos);
            // vCard carries the address in FN and EMAIL; every other format once.
            const auto times = c.marker.starts_with("BEGIN") ? 2u : 1u;
            std::size_t count = 0;
            for (auto at = out.find(address); at != std::string::npos; at = out.find(address, at + 1))
                ++count;
            EXPECT_EQ(count, times) << address;
        }
    }
}

// A reader that stops early (head) ends the run quietly: status 0, no file
// named "-", nothing on stderr.
TEST(CliBinary, AClosedPipeEndsTheRunQuietly) {
    TempFolder dir;
    std::string mail;
    for (int i = 0; i < 300000; ++i) mail += "<user" + std::to_string(i) + "@example.org>\r\n";
    writebytes(dir / "m.dbx", mail);
    const std::string command = "cd '" + dir.path() + "' && set -o pipefail && " + PELLACOT_CLI +
                                " -o - m.dbx 2>err.txt | head -n 2 > head.txt";
    const int raw = std::system(("bash -c \"" + command + "\"").c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    EXPECT_EQ(readbytes(dir / "head.txt"),
              std::optional<std::string>("E-mail Address\r\nuser0@example.org\r\n"));
    EXPECT_EQ(readbytes(dir / "err.txt"), std::optional<std::string>(""));
    EXPECT_FALSE(exists(dir / "-"));
}

// Contacts mode from standard input: the header addresses with their names;
// --bodies adds the addresses of the message text.
TEST(CliBinary, ContactsFromStandardInput) {
    const std::string mbox = johndoembox("Write to body@example.org.\n");
    int status = -1;
    EXPECT_EQ(runpipe(mbox, "-qc -F json -o - -", &status),
              "{\"address\":\"john.doe@example.org\",\"name\":\"Doe, John\",\"messages\":1,\"from\":1,"
              "\"sent_to\":0,\"first\":\"2003-01-06T10:00:00Z\",\"last\":\"2003-01-06T10:00:00Z\"}\n"
              "{\"address\":\"ann@example.org\",\"name\":\"\",\"messages\":1,\"from\":0,\"sent_to\":0,"
              "\"first\":\"2003-01-06T10:00:00Z\",\"last\":\"2003-01-06T10:00:00Z\"}\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(runpipe(mbox, "-qcb -F lines -o - -", &status),
              "john.doe@example.org\nann@example.org\nbody@example.org\n");
    EXPECT_EQ(status, 0);
    // Not a mail container: refused, naming what contacts mode reads.
    runpipe("just some text <a@b.cd>\n", "-qc -o - -", &status);
    EXPECT_EQ(status, 1);
}

namespace {

// Runs a shell command line; gives the exit status (-1 when a signal ended it).
int shell(const std::string& command) {
    const int raw = std::system(("bash -c \"" + command + "\"").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// n distinct addresses, one a line.
std::string manyaddresses(int n) {
    std::string mail;
    for (int i = 0; i < n; ++i) mail += "To: <user" + std::to_string(1000000 + i) + "@example.org>\r\n";
    return mail;
}

}  // namespace

// A write of the output that fails, in any format, into a file past a size
// limit (a full disk to the program) or into standard output on /dev/full:
// status 1 and the output file's message. An address-book file is written
// whole or not at all; a list ends on a whole entry.
TEST(CliBinary, AFailedWriteOfTheOutputEndsTheRunWithItsMessage) {
    struct Case {
        std::string arguments;
        bool whole;            // written whole at the end
        std::string entryend;  // how a list's entry ends
    } const cases[] = {
        {"-F vcard", true, ""},      {"-c -F vcard", true, ""},
        {"-F csv-google", true, ""}, {"-F json", true, ""},
        {"-F mutt", true, ""},       {"-F csv-outlook", true, ""},
        {"", false, "\r\n"},         {"-0", false, std::string(1, '\0')},
        {"-F lines", false, "\n"},
    };
    TempFolder dir;
    // Megabytes in every format; as mbox too, for contacts mode.
    std::string mbox = "From a@b Mon Jan  6 10:00:00 2003\n";
    for (const char c : manyaddresses(100000))
        if (c != '\r') mbox += c;
    writebytes(dir / "m.dbx", manyaddresses(100000));
    writebytes(dir / "m.mbox", mbox);
    for (const Case& c : cases) {
        const std::string mailbox = c.arguments.starts_with("-c") ? "m.mbox" : "m.dbx";
        for (const bool tostdout : {false, true}) {
            SCOPED_TRACE(c.arguments + (tostdout ? " to /dev/full" : " to a file past the size limit"));
            std::filesystem::remove_all(dir / "run");
            std::filesystem::create_directory(dir / "run");
            const std::string run = dir / "run";
            const std::string prefix = "cd '" + run + "' && " + PELLACOT_CLI + " -q -j1 " + c.arguments;
            // Past the limit a write fails with EFBIG, as on a full disk (SIGXFSZ
            // ignored); a list's first block of a megabyte still fits.
            const int status =
                tostdout
                    ? shell(prefix + " -o - ../" + mailbox + " >/dev/full 2>err.txt")
                    : shell("cd '" + run + "' && trap '' XFSZ && ulimit -f 1536 && exec " + PELLACOT_CLI +
                            " -q -j1 " + c.arguments + " -o out ../" + mailbox + " 2>err.txt");
            EXPECT_EQ(status, 1);
            EXPECT_EQ(readbytes(run + "/err.txt"),
                      std::optional<std::string>("pellacot-cli: Error: Unable to write to output-file: " +
                                                 std::string(tostdout ? "-" : "out") +
                                                 "... probably out of diskspace or read-only folder.\n"));
            if (tostdout) continue;
            if (c.whole) {
                EXPECT_EQ(namesin(run), std::set<std::string>{"err.txt"}) << "no part of the file is left";
                continue;
            }
            const auto out = readbytes(run + "/out");
            ASSERT_TRUE(out.has_value());
            ASSERT_GT(out->size(), 1000000u);
            EXPECT_TRUE(out->ends_with(c.entryend)) << "the list ends on a whole entry";
        }
    }
}

// A standard stream that was closed when the program started is no stream:
// "-" for it fails as cat does, while a run that names files works as ever.
TEST(CliBinary, AStandardStreamClosedAtStartIsNoStreamToUse) {
    struct Case {
        std::string arguments;
        std::string redirection;
        int status;
        std::string err;
    } const cases[] = {
        {"-o - m.dbx", ">&-", 1,
         "pellacot-cli: Error: Unable to write to output-file: standard output is closed\n"},
        {"-F vcard -o - m.dbx", ">&-", 1,
         "pellacot-cli: Error: Unable to write to output-file: standard output is closed\n"},
        {"-o out.txt -", "<&-", 1,
         "pellacot-cli: Error: Unable to read dbx-file: standard input is closed\n"},
        {"-c -o out.txt -", "<&-", 1,
         "pellacot-cli: Error: Unable to read dbx-file: standard input is closed\n"},
        {"-o out.txt m.dbx", ">&-", 0, ""},
        {"-o out.txt m.dbx", "<&-", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments + " " + c.redirection);
        TempFolder dir;
        writebytes(dir / "m.dbx", "<a@b.cd>");
        const int status = shell("cd '" + dir.path() + "' && " + PELLACOT_CLI + " -q " + c.arguments + " " +
                                 c.redirection + " 2>err.txt");
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(readbytes(dir / "err.txt"), std::optional<std::string>(c.err));
        if (c.status == 0) {
            EXPECT_EQ(readbytes(dir / "out.txt"), std::optional<std::string>("E-mail Address\r\na@b.cd\r\n"));
        } else {
            EXPECT_EQ(namesin(dir.path()), (std::set<std::string>{"err.txt", "m.dbx"}));
        }
    }
}

// /dev/null takes the output or the excluded list, as grep's output there
// does, without -y; other devices stay refused.
TEST(CliBinary, TheNullDeviceTakesTheOutput) {
    struct Case {
        std::string arguments;
        int status;
    } const cases[] = {
        {"-o /dev/null m.dbx", 0},
        {"--excluded /dev/null --longer 5 -o out.txt m.dbx", 0},
        {"-c -F vcard --excluded /dev/null -o /dev/null m.mbox", 0},
        {"-o /dev/zero m.dbx", 1},
        {"-y -o /dev/zero m.dbx", 1},
        {"--excluded /dev/zero -o out.txt m.dbx", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        TempFolder dir;
        writebytes(dir / "m.dbx", "<a@b.cd>");
        writebytes(dir / "m.mbox", "From a@b Mon Jan  6 10:00:00 2003\nFrom: <a@b.cd>\n\nbody\n");
        EXPECT_EQ(runin(dir.path(), c.arguments), c.status);
    }
}

// A stop signal while the address-book file is written ends the run with
// 128 + the signal's number: a file is left as it was (here: not made), and
// nothing of it stays under another name; standard output ends on a whole
// contact short of the rest.
TEST(CliBinary, AStopSignalWhileTheExportIsWrittenStopsIt) {
    TempFolder dir;
    const int total = 200000;
    writebytes(dir / "big.dbx", manyaddresses(total));
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::filesystem::remove(dir / "out.vcf");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::execl(PELLACOT_CLI, PELLACOT_CLI, "-q", "-j1", "-F", "vcard", "-o", (dir / "out.vcf").c_str(),
                    (dir / "big.dbx").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The export is under way once a file of its own grows beside the output.
        const std::set<std::string> known = {"big.dbx", "out.vcf"};
        bool seen = false;
        int status = 0;
        while (!seen && ::waitpid(child, &status, WNOHANG) == 0) {
            for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
                std::error_code ec;
                if (known.count(entry.path().filename().string()) == 0 && entry.file_size(ec) > 0)
                    seen = true;
            }
            if (!seen) ::usleep(1000);
        }
        ASSERT_TRUE(seen) << "the export was never written under a name of its own";
        ASSERT_EQ(::kill(child, signal), 0);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal instead of handling it";
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(namesin(dir.path()), std::set<std::string>{"big.dbx"}) << "no file, and no part of one";
    }

    // Standard output: a pipe this test reads, and stops reading for the signal.
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(pipefd[1], STDOUT_FILENO);
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        ::execl(PELLACOT_CLI, PELLACOT_CLI, "-q", "-j1", "-F", "json", "-o", "-", (dir / "big.dbx").c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipefd[1]);
    std::string out;
    char buffer[65536];
    bool signalled = false;
    for (;;) {
        const ssize_t n = ::read(pipefd[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        // The export's first megabytes are out: the run waits for this reader.
        if (!signalled && out.size() > (2u << 20)) {
            ASSERT_EQ(::kill(child, SIGTERM), 0);
            signalled = true;
        }
    }
    ::close(pipefd[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(signalled);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_TRUE(out.ends_with("}\n")) << "ends on a whole contact";
    EXPECT_LT(std::count(out.begin(), out.end(), '\n'), total) << "the rest was not written";
}
