// Reading a container that comes through a descriptor (standard input): a
// pipe fed by a child process, or a regular file.

#include "mail/source.hpp"
#include "platform/files.hpp"
#include "support/dbxwriter.hpp"
#include "support/feeder.hpp"
#include "support/savedenv.hpp"
#include "support/systemfiles.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pellacot::mail {
namespace {

using testing::Feeder;
using testing::FeederScript;
using testing::TempFolder;

struct Read {
    std::vector<std::string> texts;
    std::vector<std::string> failures;
    std::int64_t damaged = 0;
    std::int64_t total = 0;
    bool stopped = false;
};

Read readall(MessageSource& source, const std::function<void()>& afterfirstpull = {}) {
    Read r;
    for (int guard = 0; guard < 100000; ++guard) {
        const Pulled p = source.next();
        if (guard == 0 && afterfirstpull) afterfirstpull();
        if (p.kind == Pulled::Kind::end) break;
        if (p.kind == Pulled::Kind::failure)
            r.failures.push_back(p.error);
        else
            r.texts.emplace_back(p.text);
    }
    r.damaged = source.damaged();
    r.total = source.total();
    r.stopped = source.stopped();
    return r;
}

std::size_t entries(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

std::string largedbx() {
    std::vector<testing::DbxMessage> messages;
    for (int i = 0; i < 60; ++i) {
        std::string text = "From: Sender " + std::to_string(i) + " <s" + std::to_string(i) +
                           "@example.com>\r\nTo: r" + std::to_string(i) + "@example.org\r\n\r\n";
        text.append(std::size_t(300 + 97 * i), char('a' + i % 26));
        messages.push_back({text, i % 7 == 3});
    }
    return testing::makedbx(messages).bytes;
}

// Whatever comes through a pipe, in pieces large or small, or as a regular
// file on the descriptor, reads as the same bytes do in memory: the kind,
// the messages or the refusal. A .dbx is copied to a temporary file in
// $TMPDIR that never shows in its folder.
TEST(StreamSource, ReadsEveryKindAsTheSameBytesInMemory) {
    testing::DbxOptions folderlist;
    folderlist.folderlist = true;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"Mbox", "From a Mon\nFrom: a@example.com\n\nx\n\nFrom b Mon\nTo: b@example.com\n\ny\n"},
        {"Message", "From: a@example.com\r\nTo: b@example.com\r\n\r\nbody\r\n"},
        {"Dbx", largedbx()},
        {"Empty", ""},
        {"NoMailbox", "just some text <a@b.cd>\n"},
        {"FolderList", testing::makedbx({{"From: a@example.com\r\n\r\n"}}, folderlist).bytes},
    };
    TempFolder temporary, files;
    testing::SavedEnv saved("TMPDIR");
    testing::setenvironment("TMPDIR", temporary.path());
    for (const auto& c : cases) {
        const OpenedSource inmemory =
            opensource(std::string_view(c.bytes), SourceOptions{}, "standard input");
        const Read expected = inmemory.ok() ? readall(*inmemory.source) : Read{};
        for (const std::size_t piece : {std::size_t(7), std::size_t(65536), std::size_t(0)}) {
            SCOPED_TRACE(std::string(c.name) +
                         (piece == 0 ? " as a file" : " in pieces of " + std::to_string(piece)));
            std::optional<Feeder> feeder;
            int fd = -1;
            if (piece == 0) {
                fd = platform::openfile(files.write(c.name, c.bytes), platform::openread);
            } else {
                FeederScript script;
                script.head = c.bytes;
                script.piece = piece;
                feeder.emplace(script);
                fd = feeder->fd();
            }
            const OpenedSource opened = openstream(fd, SourceOptions{}, "standard input");
            if (piece == 0) platform::closefile(fd);
            EXPECT_EQ(opened.kind, inmemory.kind);
            ASSERT_EQ(opened.ok(), inmemory.ok());
            if (!opened.ok()) {
                EXPECT_EQ(opened.error, inmemory.error);
                continue;
            }
            const Read r = readall(*opened.source, [&] { EXPECT_EQ(entries(temporary.path()), 0u); });
            EXPECT_EQ(r.texts, expected.texts);
            EXPECT_TRUE(r.failures.empty());
            EXPECT_EQ(r.total, std::int64_t(c.bytes.size()));
            EXPECT_EQ(opened.source->consumed(), r.total);
        }
    }
    EXPECT_EQ(entries(temporary.path()), 0u);
}

volatile std::sig_atomic_t stopflag = 0;
extern "C" void onstop(int) { stopflag = 1; }

// A stop while the bytes are awaited is seen at once, whether the kind is
// still unknown, a message is being read or a .dbx copied: the reading ends
// with the stop, not when the writer gives up (it holds the pipe open for
// a minute). The signal interrupts a wait, but the stop would be seen as
// well if it had reached another thread.
TEST(StreamSource, AStopEndsTheWaitForBytesThatDoNotCome) {
    const std::string dbx = largedbx();
    const struct {
        const char* name;
        std::string head;
        std::size_t messages;  // whole messages the head holds
    } cases[] = {
        {"KindStillUnknown", "X-Partial-Field-Name", 0},
        {"InsideAMessage", "From a Mon\nTo: a@example.com\n\nbody\nFrom b Mon\nTo: b@exa", 1},
        {"CopyingADbx", dbx.substr(0, dbx.size() / 2), 0},
    };
    if (const std::string why = testing::noforkorsignals(); !why.empty()) GTEST_SKIP() << why;
    const int signal = testing::catchtestsignal(onstop);
    ASSERT_NE(signal, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stopflag = 0;
        FeederScript script;
        script.head = c.head;
        script.hold = 60;
        script.signalparent = signal;
        Feeder feeder(script);
        SourceOptions options;
        options.stop = [] { return stopflag != 0; };
        const OpenedSource opened = openstream(feeder.fd(), options, "standard input");
        if (opened.stopped) {
            EXPECT_TRUE(feeder.running());
            EXPECT_FALSE(opened.ok());
            EXPECT_FALSE(opened.error.empty());
            continue;
        }
        ASSERT_TRUE(opened.ok()) << opened.error;
        const Read r = readall(*opened.source);
        EXPECT_TRUE(feeder.running()) << "the reading ended only when the writer did";
        EXPECT_TRUE(r.stopped);
        ASSERT_EQ(r.failures.size(), 1u);
        EXPECT_NE(r.failures[0].find("stopped"), std::string::npos) << r.failures[0];
        EXPECT_LE(r.texts.size(), c.messages);
    }
    testing::releasetestsignal();
}

}  // namespace
}  // namespace pellacot::mail
