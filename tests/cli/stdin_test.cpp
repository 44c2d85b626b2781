// pellacot-cli reading standard input from a pipe that a child process
// feeds: stop signals end the run as they end a scan of files, a .dbx comes
// through a temporary file that leaves nothing behind, and a message without
// end is cut rather than held.

#include "support/dbxwriter.hpp"
#include "support/feeder.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using pellacot::testing::Feeder;
using pellacot::testing::FeederScript;
using pellacot::testing::readbytes;
using pellacot::testing::TempFolder;

struct Child {
    pid_t pid = -1;
    int status = 0;
};

// Starts pellacot-cli with the feeder's pipe as standard input, standard
// output and error into out.txt and err.txt of the folder, and TMPDIR set.
Child start(Feeder& feeder, std::vector<std::string> args, const TempFolder& dir, const std::string& tmpdir) {
    args.insert(args.begin(), PELLACOT_CLI);
    const std::string out = dir / "out.txt", err = dir / "err.txt";
    Child run;
    run.pid = ::fork();
    if (run.pid == 0) {
        ::dup2(feeder.fd(), 0);
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    feeder.closeread();
    return run;
}

int finish(Child& run) {
    ::waitpid(run.pid, &run.status, 0);
    return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -WTERMSIG(run.status);
}

std::size_t entries(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

std::string mboxmessage(int i) {
    return "From feeder Mon Jan  6 10:00:00 2003\nFrom: \"Sender " + std::to_string(i) + "\" <s" +
           std::to_string(i) + "@example.org>\nTo: r" + std::to_string(i) + "@example.net\n\nbody text\n\n";
}

std::string dbxof(int count) {
    std::vector<pellacot::testing::DbxMessage> messages;
    for (int i = 0; i < count; ++i)
        messages.push_back({"From: s" + std::to_string(i) + "@example.org\r\nTo: r" + std::to_string(i) +
                                "@example.net\r\n\r\n" + std::string(700, 'x'),
                            i % 5 == 4});
    return pellacot::testing::makedbx(messages).bytes;
}

}  // namespace

// SIGTERM, SIGINT and SIGHUP end a run on standard input as they end any
// run, whether the pipe keeps sending or has stalled (mid-message, mid .dbx,
// in the byte scan): at once, not when the writer gives up (a stalled one
// holds the pipe open for two minutes), with exit status 128 + the signal,
// the output on a whole line, and no temporary file left.
TEST(CliStandardInput, AStopSignalEndsTheRunWhileThePipeSendsOrStalls) {
    std::string many;
    for (int i = 0; i < 200; ++i) many += mboxmessage(i);
    const std::string dbx = dbxof(200);
    const struct {
        const char* name;
        FeederScript script;
        std::vector<std::string> options;
    } cases[] = {
        {"MboxSending", {mboxmessage(0), many, SIZE_MAX, "", 0, 0, 65536}, {"-c", "-j2"}},
        {"MboxStalled", {many + "From x Mon\nTo: half@exa", "", 0, "", 120, 0, 65536}, {"-c", "-j1"}},
        {"MboxStalledThreads", {many + "From x Mon\nTo: half@exa", "", 0, "", 120, 0, 65536}, {"-c", "-j2"}},
        {"DbxStalled", {dbx.substr(0, dbx.size() / 2), "", 0, "", 120, 0, 65536}, {"-c"}},
        {"BytesStalled", {"<a@example.org>\r\n", "", 0, "", 120, 0, 65536}, {}},
    };
    int round = 0;
    for (const auto& c : cases) {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(signal));
            TempFolder dir;
            const std::string output = dir / ("output" + std::to_string(++round) + ".txt");
            const std::string tmp = dir / "tmp";
            std::filesystem::create_directory(tmp);
            Feeder feeder(c.script);
            std::vector<std::string> args = {"-q", "-y", "-o", output, "-"};
            args.insert(args.begin(), c.options.begin(), c.options.end());
            Child run = start(feeder, args, dir, tmp);
            // The output exists once the checks passed (and in contacts mode
            // the kind is known): the run is reading, its signal handlers in
            // place.
            for (int i = 0; i < 4000 && !pellacot::testing::exists(output); ++i) ::usleep(5000);
            ASSERT_TRUE(pellacot::testing::exists(output));
            ::usleep(100000);
            ASSERT_EQ(::kill(run.pid, signal), 0);
            EXPECT_EQ(finish(run), 128 + signal) << readbytes(dir / "err.txt").value_or("");
            if (c.script.hold > 0) {
                EXPECT_TRUE(feeder.running()) << "the run ended only when its input did";
            }
            const std::string bytes = readbytes(output).value_or("");
            ASSERT_GE(bytes.size(), 2u);
            EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
            EXPECT_EQ(bytes.find("half@"), std::string::npos) << "a message cut by the stop was read";
            EXPECT_EQ(entries(tmp), 0u);
        }
    }
}

// Standard input after a file: read in its turn, in either mode.
TEST(CliStandardInput, StandardInputAfterAFile) {
    TempFolder dir;
    const struct {
        const char* name;
        std::string file, input;
        std::vector<std::string> options;
    } cases[] = {
        {"Bytes", "<a@example.org>\r\n", "<b@example.org>\r\n", {}},
        {"Contacts", "From: a@example.org\n\n", "From: b@example.org\n\n", {"-c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.write(std::string(c.name) + ".txt", c.file);
        FeederScript script;
        script.head = c.input;
        Feeder feeder(script);
        std::vector<std::string> args = c.options;
        for (const std::string& a : {"-q", "-o", "-", file.c_str(), "-"}) args.push_back(a);
        Child run = start(feeder, args, dir, dir.path());
        EXPECT_EQ(finish(run), 0) << readbytes(dir / "err.txt").value_or("");
        EXPECT_EQ(readbytes(dir / "out.txt"),
                  std::optional<std::string>("E-mail Address\r\na@example.org\r\nb@example.org\r\n"));
    }
}

// A .dbx through a pipe gives what the file gives, by way of a temporary
// file in $TMPDIR that is gone when the run ends.
TEST(CliStandardInput, ADbxOnAPipeReadsAsTheFile) {
    TempFolder dir;
    const std::string dbx = dbxof(120);
    const std::string file = dir.write("in.dbx", dbx);
    const std::string tmp = dir / "tmp";
    std::filesystem::create_directory(tmp);
    const int raw = std::system(
        (std::string(PELLACOT_CLI) + " -q -c -o '" + dir / "fromfile.txt" + "' '" + file + "'").c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    FeederScript script;
    script.head = dbx;
    script.piece = 1000;
    Feeder feeder(script);
    Child run = start(feeder, {"-q", "-c", "-o", dir / "frompipe.txt", "-"}, dir, tmp);
    EXPECT_EQ(finish(run), 0) << readbytes(dir / "err.txt").value_or("");
    const auto expected = readbytes(dir / "fromfile.txt");
    ASSERT_TRUE(expected.has_value());
    EXPECT_GT(std::count(expected->begin(), expected->end(), '\n'), 200);
    EXPECT_EQ(readbytes(dir / "frompipe.txt"), expected);
    EXPECT_EQ(entries(tmp), 0u);
}

// A message that never ends (a header line without end, as from yes) is cut
// at the last whole line within the limit, counted as damaged, and the run
// ends by itself: the line cut through is not read for addresses.
TEST(CliStandardInput, AMessageWithoutEndIsCutAndTheRunEnds) {
    TempFolder dir;
    FeederScript script;
    script.head = "From: Ann <ann@example.org>\nTo: bob@example.";
    script.repeat = std::string(4096, 'x');
    script.times = SIZE_MAX;
    Feeder feeder(script);
    Child run = start(feeder, {"-c", "-o", "-", "-"}, dir, dir.path());
    EXPECT_EQ(finish(run), 0);
    EXPECT_EQ(readbytes(dir / "out.txt"),
              std::optional<std::string>("E-mail Address\r\nann@example.org\r\n"));
    const std::string err = readbytes(dir / "err.txt").value_or("");
    EXPECT_NE(err.find("1 message could be read only in part"), std::string::npos) << err;
}
