/*
 * Feeds byte strings to MboxSource through MemoryBytes, or a file through opensource, and checks
 * how they split into messages. Separator From lines are dropped, and >From quoting is undone
 * according to the mboxrd or mboxo format. Headers-only mode keeps just the header, and an
 * oversized message is cut at a line end and counted as damaged. readall records consumed after
 * every next call, so tests can check that progress never goes back and ends at the input's size.
 * Layout::single treats the whole input as one message with no separator or unquoting.
 */
#include "mail/mboxsource.hpp"

#include "mail/source.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellacot::mail {
namespace {

using testing::TempFolder;

struct Read {
    std::vector<std::string> texts;
    std::vector<std::string> failures;
    // consumed() after each next call, including the one that returned end, so back() is the final
    // position.
    std::vector<std::int64_t> progress;
    std::int64_t total = 0;
};

Read readall(MessageSource& source) {
    Read r;
    // The cap of 100000 pulls keeps a source that never ends from hanging the test.
    for (int guard = 0; guard < 100000; ++guard) {
        const Pulled p = source.next();
        r.progress.push_back(source.consumed());
        if (p.kind == Pulled::Kind::end) break;
        if (p.kind == Pulled::Kind::failure)
            r.failures.push_back(p.error);
        else
            r.texts.emplace_back(p.text);
    }
    r.total = source.total();
    return r;
}

// Reads bytes as an mbox with mboxrd unquoting and full bodies by default; the other arguments
// choose mboxo, headers only or the single-message layout.
Read readmbox(const std::string& bytes, MboxFormat format = MboxFormat::rd, bool headersonly = false,
              MboxSource::Layout layout = MboxSource::Layout::mbox) {
    SourceOptions options;
    options.mboxformat = format;
    options.headersonly = headersonly;
    MboxSource source(std::make_unique<MemoryBytes>(bytes), options, layout);
    return readall(source);
}

struct Quoting {
    const char* name;
    std::string body;  // as the mbox holds it
    std::string asrd;  // the message text read as mboxrd
    std::string aso;   // read as mboxo
};

void PrintTo(const Quoting& q, std::ostream* os) { *os << q.name; }

class MboxQuoting : public ::testing::TestWithParam<Quoting> {};

TEST_P(MboxQuoting, UndoesTheQuotingTheFormatDefines) {
    const Quoting& q = GetParam();
    // The body under test is followed by a separator and a second message. The first text must be
    // the header plus the unquoted body, and the second shows that the split held.
    const std::string head = "From: a@example.com\n\n";
    const std::string mbox = "From a@example.com Mon Jan  6 10:00:00 2003\n" + head + q.body + "\n" +
                             "From b@example.com Mon Jan  6 10:00:00 2003\nFrom: b@example.com\n\nsecond\n";
    const Read rd = readmbox(mbox, MboxFormat::rd);
    const Read o = readmbox(mbox, MboxFormat::o);
    ASSERT_EQ(rd.texts.size(), 2u);
    ASSERT_EQ(o.texts.size(), 2u);
    EXPECT_EQ(rd.texts[0], head + q.asrd);
    EXPECT_EQ(o.texts[0], head + q.aso);
    EXPECT_EQ(rd.texts[1], "From: b@example.com\n\nsecond\n");
}

// Only a run of > signs before "From " at the start of a line is quoting. mboxrd removes one >
// from any such run, while mboxo removes only a lone one, so >>From stays. Neither touches
// >Fromage or ">> From x". Without a blank line before the next separator, the body keeps its
// closing newline.
INSTANTIATE_TEST_SUITE_P(
    Table, MboxQuoting,
    ::testing::Values(
        Quoting{"QuotedOnce", ">From here\n", "From here\n", "From here\n"},
        Quoting{"QuotedTwice", ">>From here\n", ">From here\n", ">>From here\n"},
        Quoting{"QuotedThrice", ">>>From here\n", ">>From here\n", ">>>From here\n"},
        Quoting{"NotAFromLine", ">Fromage\n>> From x\n", ">Fromage\n>> From x\n", ">Fromage\n>> From x\n"},
        Quoting{"MidLineStaysPut", "say >From here\n", "say >From here\n", "say >From here\n"},
        Quoting{"FirstBodyLineAndCrLf", ">From x\r\nrest\r\n", "From x\r\nrest\r\n", "From x\r\nrest\r\n"},
        Quoting{"NoBlankLineBeforeTheNext", "a\n>From end", "a\nFrom end\n", "a\nFrom end\n"}),
    [](const ::testing::TestParamInfo<Quoting>& info) { return std::string(info.param.name); });

// A From line splits only at the start of a line with a space after From, so "see From here" and
// "Fromage" stay in. The blank line before each separator goes with it, in both CR LF and LF form.
// A separator directly followed by another gives an empty text, and the last message keeps its
// text without a final newline.
TEST(MboxSource, SplitsOnlyAtFromLinesAndDropsTheSeparatorLine) {
    const std::string mbox =
        "From a Mon Jan  6 10:00:00 2003\r\nFrom: a@example.com\r\n\r\nsee From here\r\n\r\n"
        "From b Mon Jan  6 10:00:00 2003\nFrom: b@example.com\n\nline\nFromage\n\n"
        "From c Mon Jan  6 10:00:00 2003\n"
        "From d Mon Jan  6 10:00:00 2003\nTo: d@example.com\n\nno final newline";
    const Read r = readmbox(mbox);
    ASSERT_EQ(r.texts.size(), 4u);
    EXPECT_EQ(r.texts[0], "From: a@example.com\r\n\r\nsee From here\r\n");
    EXPECT_EQ(r.texts[1], "From: b@example.com\n\nline\nFromage\n");
    EXPECT_EQ(r.texts[2], "");
    EXPECT_EQ(r.texts[3], "To: d@example.com\n\nno final newline");
    EXPECT_EQ(r.progress.back(), r.total);
}

// Messages far larger than the reader's window, and separators at every
// position around the window's edge: nothing lost, nothing split wrongly.
TEST(MboxSource, SeparatorsAtTheEdgeOfTheReadWindow) {
    // A window of 1 MiB is taken as the reader's window. shift places the second From line
    // anywhere from 8 bytes before that boundary to 8 bytes after it.
    constexpr std::size_t window = 1 << 20;
    for (std::size_t shift = window - 8; shift <= window + 8; ++shift) {
        const std::string first = "From a Mon Jan  6 10:00:00 2003\n";
        const std::string head = "From: a@example.com\n\n";
        // The body fills the gap so that the second From line starts exactly at shift. With shift
        // = 1048576, first is 32 bytes and head is 21, so body is 1048523 bytes.
        std::string body(shift - first.size() - head.size(), 'x');
        // A newline every 81 bytes keeps the lines short, and the last byte is a newline so the
        // separator starts a line.
        for (std::size_t i = 80; i < body.size(); i += 81) body[i] = '\n';
        body.back() = '\n';
        const std::string second = "From b Mon Jan  6 10:00:00 2003\nTo: b@example.com\n\nbody\n";
        const std::string mbox = first + head + body + second;  // the second From line starts at shift
        const Read r = readmbox(mbox);
        ASSERT_EQ(r.texts.size(), 2u) << "shift " << shift;
        EXPECT_EQ(r.texts[0], head + body) << "shift " << shift;
        EXPECT_EQ(r.texts[1], "To: b@example.com\n\nbody\n") << "shift " << shift;
        // In headers-only mode each text is the header with its closing blank line.
        const Read h = readmbox(mbox, MboxFormat::rd, true);
        ASSERT_EQ(h.texts.size(), 2u);
        EXPECT_EQ(h.texts[0], head);
        EXPECT_EQ(h.texts[1], "To: b@example.com\n\n");
    }
}

// A header of 20000 Received lines followed by a 60000-line body, read headers only. The whole
// header comes back, and progress rises step by step to the full size, so the skipped body still
// counts as consumed.
TEST(MboxSource, HugeMessageWithHeadersOnlyKeepsTheHeader) {
    std::string header = "From: a@example.com\n";
    for (int i = 0; i < 20000; ++i) header += "Received: from relay" + std::to_string(i) + "\n";
    header += "\n";
    std::string body;
    for (int i = 0; i < 60000; ++i) body += "line " + std::to_string(i) + " of the body text\n";
    const std::string mbox = "From a Mon Jan  6 10:00:00 2003\n" + header + body +
                             "From b Mon Jan  6 10:00:00 2003\nTo: b@example.com\n\n";
    const Read r = readmbox(mbox, MboxFormat::rd, true);
    ASSERT_EQ(r.texts.size(), 2u);
    EXPECT_EQ(r.texts[0], header);
    // No body: the blank line at the end separates, as when reading whole.
    EXPECT_EQ(r.texts[1], "To: b@example.com\n");
    for (std::size_t i = 1; i < r.progress.size(); ++i) EXPECT_GE(r.progress[i], r.progress[i - 1]);
    EXPECT_EQ(r.progress.back(), std::int64_t(mbox.size()));
}

// A message over a limit (its header over maxheaderbytes, with bodies or
// without; the whole over SourceOptions::messagebytes) is cut at the last line
// end before the limit, so that no address is cut in two; the rest is skipped
// and the message counts as damaged. The next message is read whole.
TEST(MboxSource, AMessageOverALimitIsCutAtALineEndAndCounted) {
    // Lines of 28 bytes: no limit falls on a line end.
    const auto lines = [](std::string head, const char* pattern, std::size_t size) {
        // Each added line is 10 + 5 + 13 = 28 bytes: the pattern, a five-digit number, then
        // @example.org and a newline.
        for (int i = 10000; head.size() < size; ++i) head += pattern + std::to_string(i) + "@example.org\n";
        return head;
    };
    const std::string endlessheader = lines("From: a@example.com\n", "To: person", maxheaderbytes + 4096);
    const std::string longbody = lines("From: a@example.com\n\n", "Write to x", 200 << 10);
    struct Case {
        const char* name;
        const std::string& message;
        MboxSource::Layout layout;
        bool headersonly;
        std::size_t messagebytes;
        std::size_t limit;  // the text is cut within a line of this, or not at all (0)
    } const cases[] = {
        {"HeaderForHeaders", endlessheader, MboxSource::Layout::mbox, true, maxmessagebytes, maxheaderbytes},
        {"HeaderWithBodies", endlessheader, MboxSource::Layout::mbox, false, maxmessagebytes, maxheaderbytes},
        {"BodyWithBodies", longbody, MboxSource::Layout::mbox, false, 64 << 10, 64 << 10},
        {"BodyForHeaders", longbody, MboxSource::Layout::mbox, true, 64 << 10, 0},
        {"SingleMessage", longbody, MboxSource::Layout::single, false, 64 << 10, 64 << 10},
    };
    // The body cases set messagebytes to 64 KiB. Read headers only, the long body no longer
    // exceeds any limit, so its text is just the header and nothing is damaged. The endless header
    // is cut at maxheaderbytes whether or not bodies are kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool mbox = c.layout == MboxSource::Layout::mbox;
        // In the mbox layout the message gets a separator and is followed by a short second
        // message, which must come back whole after the cut. The single layout has no second
        // message.
        const std::string bytes =
            mbox ? "From a Mon\n" + c.message + "\nFrom b Mon\nTo: b@example.com\n\n" : c.message;
        SourceOptions options;
        options.headersonly = c.headersonly;
        options.messagebytes = c.messagebytes;
        MboxSource source(std::make_unique<MemoryBytes>(bytes), options, c.layout);
        const Pulled first = source.next();
        ASSERT_EQ(first.kind, Pulled::Kind::message);
        if (c.limit == 0) {
            EXPECT_EQ(first.text, "From: a@example.com\n\n");
            EXPECT_FALSE(first.damaged);
        } else {
            // The cut falls within one line of the limit: at most limit bytes, more than limit -
            // 28, ending in a newline, and a prefix of the message.
            EXPECT_LE(first.text.size(), c.limit);
            EXPECT_GT(first.text.size(), c.limit - 28);
            EXPECT_EQ(first.text.back(), '\n');
            EXPECT_EQ(c.message.compare(0, first.text.size(), first.text), 0) << "not the message's start";
            EXPECT_TRUE(first.damaged);
        }
        if (mbox) {
            const Pulled second = source.next();
            ASSERT_EQ(second.kind, Pulled::Kind::message);
            EXPECT_EQ(second.text, "To: b@example.com\n");
            EXPECT_FALSE(second.damaged);
        }
        EXPECT_EQ(source.next().kind, Pulled::Kind::end);
        EXPECT_EQ(source.damaged(), c.limit == 0 ? 0 : 1);
        // consumed reaches the input's size even though the part past the cut was skipped.
        EXPECT_EQ(source.consumed(), std::int64_t(bytes.size()));
    }
}

// Bytes before the first From line produce no message.
TEST(MboxSource, TextBeforeTheFirstFromLineIsNoMessage) {
    const Read r = readmbox("junk\nmore junk\nFrom a Mon\nTo: a@example.com\n\nx\n");
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0], "To: a@example.com\n\nx\n");
}

// In the single layout the >From line stays quoted and "From there" does not split. Headers only
// keeps the header with its blank line.
TEST(MboxSource, SingleMessageIsTheWholeFileUnquoted) {
    const std::string eml = "From: a@example.com\r\nTo: b@example.com\r\n\r\n>From here\r\nFrom there\r\n";
    Read r = readmbox(eml, MboxFormat::rd, false, MboxSource::Layout::single);
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0], eml);
    r = readmbox(eml, MboxFormat::rd, true, MboxSource::Layout::single);
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0], "From: a@example.com\r\nTo: b@example.com\r\n\r\n");
    EXPECT_EQ(r.progress.back(), std::int64_t(eml.size()));
}

// The file path is detected as an mbox, and the same bytes passed as a string_view yield the same
// texts. total equals the byte count.
TEST(MboxSource, OpensFromAPathAndFromMemory) {
    TempFolder folder;
    const std::string mbox = "From a Mon\nTo: a@example.com\n\nx\n\nFrom b Mon\nTo: b@example.com\n\ny\n";
    const std::string path = folder.write("box", mbox);
    OpenedSource fromfile = opensource(path);
    ASSERT_TRUE(fromfile.ok()) << fromfile.error;
    EXPECT_EQ(fromfile.kind, ContainerKind::mbox);
    OpenedSource frommemory = opensource(std::string_view(mbox));
    ASSERT_TRUE(frommemory.ok());
    const Read a = readall(*fromfile.source), b = readall(*frommemory.source);
    EXPECT_EQ(a.texts, b.texts);
    ASSERT_EQ(a.texts.size(), 2u);
    EXPECT_EQ(a.total, std::int64_t(mbox.size()));
}

}  // namespace
}  // namespace pellacot::mail
