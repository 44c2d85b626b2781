#include "engine/scanner.hpp"

#include "engine/mailboxfile.hpp"
#include "engine/parallelscan.hpp"
#include "support/tempfolder.hpp"
#include "support/wholeaddress.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pellacot {
namespace {

using namespace std::string_literals;
using testing::isaddress;
using testing::TempFolder;
using testing::writebytes;
using Strings = std::vector<std::string>;

// Records what the scanner hands out; can press Cancel from a pump and
// refuse an address, as the run does after a write failure.
class RecordingSink : public ScanSink {
public:
    void pump() override {
        ++pumps;
        deliveredatpump.push_back(lowers.size());
        if (pumps == cancelatpump) cancel = true;
    }
    bool cancelled() const override { return cancel; }
    void progress(std::int64_t position) override { positions.push_back(position); }
    bool address(std::string_view token, std::string_view lower) override {
        tokens.emplace_back(token);
        lowers.emplace_back(lower);
        return static_cast<int>(lowers.size()) != refuseaddress;
    }

    int cancelatpump = 0;   // 1-based; 0 never
    int refuseaddress = 0;  // 1-based; 0 never
    bool cancel = false;
    int pumps = 0;
    std::vector<std::size_t> deliveredatpump;  // addresses handed out before each pump
    std::vector<std::int64_t> positions;
    Strings tokens;
    Strings lowers;
};

// Hands out a text in reads of at most `chunk` bytes; read number `failat`
// (1-based) fails on the medium.
class StringReader : public BlockReader {
public:
    explicit StringReader(std::string text, std::size_t chunk = SIZE_MAX, int failat = 0)
        : text_(std::move(text)), chunk_(chunk), failat_(failat) {}
    long read(char* buffer, std::size_t size) override {
        if (++reads == failat_) return -1;
        const std::size_t n = std::min({size, chunk_, text_.size() - at_});
        std::memcpy(buffer, text_.data() + at_, n);
        at_ += n;
        return static_cast<long>(n);
    }
    int reads = 0;

private:
    std::string text_;
    std::size_t chunk_;
    int failat_;
    std::size_t at_ = 0;
};

// Hands out a text in reads of at most `chunk` bytes and fails on the medium
// at byte `failoffset`: the reads before it end there, the next one fails.
class FailingReader : public BlockReader {
public:
    FailingReader(std::string text, std::size_t chunk, std::size_t failoffset)
        : text_(std::move(text)), chunk_(chunk), failoffset_(failoffset) {}
    long read(char* buffer, std::size_t size) override {
        if (at_ >= failoffset_) return -1;
        const std::size_t n = std::min({size, chunk_, text_.size() - at_, failoffset_ - at_});
        std::memcpy(buffer, text_.data() + at_, n);
        at_ += n;
        return static_cast<long>(n);
    }

private:
    std::string text_;
    std::size_t chunk_;
    std::size_t failoffset_;
    std::size_t at_ = 0;
};

class CountingReader : public BlockReader {
public:
    explicit CountingReader(BlockReader& inner) : inner_(inner) {}
    long read(char* buffer, std::size_t size) override {
        ++reads;
        return inner_.read(buffer, size);
    }
    int reads = 0;

private:
    BlockReader& inner_;
};

std::string filler(std::size_t n) { return std::string(n, ' '); }

TEST(IsAddress, AcceptsAndRejectsByTheAddressRules) {
    const std::string accepted[] = {
        "x@y.z",      // 5 bytes, the shortest
        "a@b@c.d",    // more than one '@'
        "a..b@c.d",   // dots next to each other
        "a@b.c.",     // a final dot after an earlier one
        "a_b-1@x.y",  // every allowed punctuation byte
        "a.b@c.d",    // a dot before the '@'
        "a@.b.c",     // a dot right after the '@' when a later dot exists
        "user@example.com",
        "0@1.2",
    };
    for (const auto& s : accepted) EXPECT_TRUE(isaddress(s)) << s;

    const std::string rejected[] = {
        "",
        "ab",
        "a@b .c",        // space
        "mailto:a@b.c",  // ':'
        "a+b@c.d",
        "\"a\"@b.c",
        "@b.c",    // nothing before the '@'
        "a@.c",    // no byte between the '@' and the last dot
        "a@b.",    // the only dot is the last byte
        "a.b@c",   // the last dot stands before the '@'
        "a@bc",    // no dot
        "abc.de",  // no '@'
        "a.@b",
        "a@b\r\n.c",
        "a@b\n.c",
        "a@b\t.c",
        "a@b.c\0"s,
        "\xe4@b.c",  // a byte above 127
        "a@b.c\xff",
        "a@b.c\x80",
        "a@b,c.d",
        "a@b/c.d",
        "<a@b.c",
        "a@b.c>",
    };
    for (const auto& s : rejected) EXPECT_FALSE(isaddress(s)) << ::testing::PrintToString(s);
}

class ScannerTest : public ::testing::Test {
protected:
    // Writes the bytes into a real file and scans it as the run does: the
    // size is taken from the open file.
    ScanEnd scanfile(const std::string& bytes, RecordingSink& sink, int* reads = nullptr) {
        const std::string path = dir / "mail.dbx";
        writebytes(path, bytes);
        MailboxFile file;
        EXPECT_TRUE(file.open(path));
        const auto size = file.size();
        EXPECT_EQ(size, static_cast<std::int64_t>(bytes.size()));
        CountingReader counting(file);
        const ScanEnd end = scanmailbox(counting, size.value_or(0), sink);
        if (reads != nullptr) *reads = counting.reads;
        EXPECT_TRUE(file.close());
        return end;
    }
    Strings lowersof(const std::string& bytes) {
        RecordingSink sink;
        EXPECT_EQ(scanfile(bytes, sink), ScanEnd::endoffile);
        return sink.lowers;
    }

    TempFolder dir;
};

TEST_F(ScannerTest, TokenRules) {
    struct Case {
        const char* name;
        std::string bytes;
        Strings expected;
    } const cases[] = {
        {"reply line", "Reply to: <User@Example.com>", {"user@example.com"}},
        {"second '<' opens the next token", "<<a@b.c>", {"a@b.c"}},
        {"text before a second '<' is dropped", "<junk<a@b.c> tail", {"a@b.c"}},
        {"unterminated token at the end", "x <a@b.c", {}},
        {"'<' as the last byte", "<a@b.c> <", {"a@b.c"}},
        {"only '<'", "<", {}},
        {"'>' without '<'", "a@b.c> more", {}},
        {"'>' as the last byte closes the token", "text <a@b.c>", {"a@b.c"}},
        {"back to back", "<a@b.c><d@e.f>", {"a@b.c", "d@e.f"}},
        {"stray '>' after a token", "<a@b.c>>", {"a@b.c"}},
        {"empty token", "<>", {}},
        {"rejected token leaves no trace", "<not an address> <x@y.z>", {"x@y.z"}},
        {"NUL inside a token", "<a@b\0.c> <d@e.f>"s, {"d@e.f"}},
        {"line break inside a token", "<a@b\r\n.c> <d@e.f>", {"d@e.f"}},
        {"NUL and high bytes outside tokens", "\0\xff\x80<a@b.c>\xfe\0"s, {"a@b.c"}},
        {"high byte inside a token", "<\xc3\xa4@b.c> <a\xff@b.c>", {}},
        {"'>' ends a spoilt token", "<a b@c.d><e@f.g>", {"e@f.g"}},
        {"'<' inside a spoilt token opens the next", "<a b <e@f.g>", {"e@f.g"}},
        {"capitals are lower-cased before the test", "<A_B-1@X.Y>", {"a_b-1@x.y"}},
        {"the same address twice is handed out twice", "<a@b.c> <A@B.C>", {"a@b.c", "a@b.c"}},
        {"mailto is not an address", "<mailto:a@b.c>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lowersof(c.bytes), c.expected);
    }
}

// The token rule read byte by byte, as plainly as it can be said: '<' opens
// a token (dropping one open), '>' closes it, and a closed token is handed
// out when it passes the address test. The scanner's shortcuts (looking for
// brackets words at a time, reading a token where it lies, a token carried
// over from one read to the next) must come to the same.
Strings tokensbyrule(const std::string& bytes) {
    Strings found;
    std::optional<std::string> token;
    for (const char c : bytes) {
        if (c == '<') {
            token.emplace();
        } else if (c == '>') {
            if (token) {
                std::string lower = *token;
                std::transform(lower.begin(), lower.end(), lower.begin(),
                               [](char b) { return b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : b; });
                if (isaddress(lower)) found.push_back(token->append("|").append(lower));
            }
            token.reset();
        } else if (token) {
            token->push_back(c);
        }
    }
    return found;
}

TEST_F(ScannerTest, ReadsOfAnySizeHandOutWhatTheTokenRuleSays) {
    static const std::string pieces[] = {"<",
                                         ">",
                                         "<<",
                                         ">>",
                                         "@",
                                         ".",
                                         "a",
                                         "Z9",
                                         "_-",
                                         " ",
                                         "\0"s,
                                         "\xe9",
                                         "\r\n",
                                         "=3D",
                                         "a/b:c",
                                         "Q`R{S",
                                         "x[y^z?",
                                         "+,",
                                         "x@y.zz",
                                         "<a@B.cc>",
                                         "<p>",
                                         "</p>",
                                         "<a href=\"mailto:q@r.st\">",
                                         "<Very.Long-Name_1@Sub.Example.org>"};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::string bytes;
        unsigned state = seed * 2654435761u;
        const std::size_t size = 200 + seed * 97;
        while (bytes.size() < size) {
            state = state * 1103515245u + 12345u;
            bytes += pieces[(state >> 16) % (sizeof pieces / sizeof pieces[0])];
        }
        const Strings expected = tokensbyrule(bytes);
        for (const std::size_t chunk :
             {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{13}, SIZE_MAX}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", reads of " + std::to_string(chunk));
            RecordingSink sink;
            StringReader reader(bytes, chunk);
            ASSERT_EQ(scanmailbox(reader, static_cast<std::int64_t>(bytes.size()), sink), ScanEnd::endoffile);
            Strings got;
            for (std::size_t i = 0; i < sink.tokens.size(); ++i)
                got.push_back(sink.tokens[i] + "|" + sink.lowers[i]);
            ASSERT_EQ(got, expected) << ::testing::PrintToString(bytes);
        }
    }
}

// Each byte value at each place of a long token and of a long spoilt one:
// the scanner classes bytes many at a time, and every byte must come out
// as the token rule says.
TEST_F(ScannerTest, EveryByteAtEveryPlaceOfATokenCountsAsTheRuleSays) {
    const std::string clean = "Abcdefghij.klmnop_q-r@example.org";
    const std::string spoilt = "a b c d e f g h i j k l m n o p q r s t";
    for (int value = 0; value < 256; ++value) {
        std::string bytes;
        for (const std::string& shape : {clean, spoilt}) {
            for (std::size_t at = 0; at < shape.size(); ++at) {
                std::string token = shape;
                token[at] = static_cast<char>(value);
                bytes += "<" + token + ">  ";
            }
        }
        SCOPED_TRACE("byte " + std::to_string(value));
        RecordingSink sink;
        StringReader reader(bytes);
        ASSERT_EQ(scanmailbox(reader, static_cast<std::int64_t>(bytes.size()), sink), ScanEnd::endoffile);
        Strings got;
        for (std::size_t i = 0; i < sink.tokens.size(); ++i)
            got.push_back(sink.tokens[i] + "|" + sink.lowers[i]);
        ASSERT_EQ(got, tokensbyrule(bytes));
    }
}

TEST_F(ScannerTest, TheTokenAsReadKeepsItsCapitals) {
    RecordingSink sink;
    ASSERT_EQ(scanfile("Reply to: <User@Example.COM>\r\n<x@y.z>", sink), ScanEnd::endoffile);
    EXPECT_EQ(sink.tokens, (Strings{"User@Example.COM", "x@y.z"}));
    EXPECT_EQ(sink.lowers, (Strings{"user@example.com", "x@y.z"}));
}

TEST_F(ScannerTest, LongTokensHaveNoLengthLimit) {
    const std::string local(100000, 'q');
    EXPECT_EQ(lowersof("<" + local + "@x.y>"), Strings{local + "@x.y"});
}

TEST_F(ScannerTest, ALongTokenWithABadByteEarlyIsDroppedWhole) {
    // The bad byte comes first; the rest would pass, over several blocks.
    const std::string bytes = "<a b" + std::string(20000, 'x') + "@x.y> <c@d.e>";
    EXPECT_EQ(lowersof(bytes), Strings{"c@d.e"});
}

TEST_F(ScannerTest, ATokenAcrossTheBlockBoundaryIsCollectedWhole) {
    const std::string address = "Ab@Cd.Ef";
    // Every split of "<Ab@Cd.Ef>" between the first and the second block.
    for (std::size_t start = 4096 - address.size() - 3; start <= 4097; ++start) {
        SCOPED_TRACE("'<' at offset " + std::to_string(start));
        RecordingSink sink;
        const std::string bytes = filler(start) + "<" + address + ">" + filler(50);
        ASSERT_EQ(scanfile(bytes, sink), ScanEnd::endoffile);
        EXPECT_EQ(sink.tokens, Strings{address});
        EXPECT_EQ(sink.positions, (std::vector<std::int64_t>{4096, static_cast<std::int64_t>(bytes.size())}));
    }
}

TEST_F(ScannerTest, AClosingBracketAsTheLastByteOfALaterBlockEndsTheToken) {
    const std::string bytes = filler(4000) + "<" + std::string(4186, 'k') + "@x.y>";
    ASSERT_EQ(bytes.size(), 8192u);
    EXPECT_EQ(lowersof(bytes), Strings{std::string(4186, 'k') + "@x.y"});
}

TEST_F(ScannerTest, AFileOfExactlyOneBlockIsReadOnce) {
    const std::string bytes = filler(4096 - 7) + "<a@b.c>";
    ASSERT_EQ(bytes.size(), 4096u);
    RecordingSink sink;
    int reads = 0;
    ASSERT_EQ(scanfile(bytes, sink, &reads), ScanEnd::endoffile);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(sink.positions, std::vector<std::int64_t>{4096});
    EXPECT_EQ(sink.lowers, Strings{"a@b.c"});
}

TEST_F(ScannerTest, ProgressFollowsEveryBlockUpToTheFileSize) {
    RecordingSink sink;
    ASSERT_EQ(scanfile(filler(4096 * 3 + 1), sink), ScanEnd::endoffile);
    EXPECT_EQ(sink.positions, (std::vector<std::int64_t>{4096, 8192, 12288, 12289}));
}

TEST_F(ScannerTest, ShortReadsGiveTheSameResultAsWholeBlocks) {
    std::string bytes;
    for (int i = 0; i < 700; ++i) bytes += "From: <User" + std::to_string(i) + "@Example.org>\r\n";
    RecordingSink whole;
    StringReader wholereader(bytes);
    ASSERT_EQ(scanmailbox(wholereader, static_cast<std::int64_t>(bytes.size()), whole), ScanEnd::endoffile);
    ASSERT_EQ(whole.tokens.size(), 700u);

    RecordingSink pieces;
    StringReader piecereader(bytes, 7);
    ASSERT_EQ(scanmailbox(piecereader, static_cast<std::int64_t>(bytes.size()), pieces), ScanEnd::endoffile);
    EXPECT_EQ(pieces.tokens, whole.tokens);
    EXPECT_EQ(pieces.positions, whole.positions);
}

// Reading far ahead changes nothing a scan hands out: the same addresses,
// progress, pumps and end as reading block by block, also when the size
// taken is too small, reads come short or a read fails part-way.
TEST_F(ScannerTest, LargeReadsHandOutWhatBlockReadsDo) {
    std::string bytes;
    for (int i = 0; i < 9000; ++i)
        bytes += "To: <User" + std::to_string(i) + "@Example.org>, <x y@z.org>\r\n";
    const auto total = static_cast<std::int64_t>(bytes.size());
    struct Case {
        const char* name;
        std::int64_t size;
        std::size_t chunk;
        std::size_t failoffset;
    } const cases[] = {
        {"whole file", total, SIZE_MAX, SIZE_MAX},
        {"size taken too small", total / 3, SIZE_MAX, SIZE_MAX},
        {"short reads", total, 5000, SIZE_MAX},
        {"the medium fails after several blocks", total, 10000, 30000},
        {"the medium fails at once", total, SIZE_MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink blocks;
        FailingReader blockreader(bytes, c.chunk, c.failoffset);
        const ScanEnd blockend = scanmailbox(blockreader, c.size, blocks, scanblocksize);
        for (const std::size_t readsize : {largereadsize, 3 * scanblocksize + 5}) {
            RecordingSink large;
            FailingReader largereader(bytes, c.chunk, c.failoffset);
            EXPECT_EQ(scanmailbox(largereader, c.size, large, readsize), blockend);
            EXPECT_EQ(large.tokens, blocks.tokens);
            EXPECT_EQ(large.positions, blocks.positions);
            EXPECT_EQ(large.pumps, blocks.pumps);
        }
        if (c.failoffset > 0) {
            EXPECT_FALSE(blocks.tokens.empty());
        }
    }
}

TEST_F(ScannerTest, AFailedReadEndsTheScanAsAReadFailure) {
    const std::string bytes = "<a@b.c>" + filler(4096) + "<d@e.f>";
    RecordingSink sink;
    StringReader reader(bytes, SIZE_MAX, 2);
    EXPECT_EQ(scanmailbox(reader, static_cast<std::int64_t>(bytes.size()), sink), ScanEnd::readfailed);
    EXPECT_EQ(sink.lowers, Strings{"a@b.c"});
    EXPECT_EQ(sink.positions, std::vector<std::int64_t>{4096});

    RecordingSink first;
    StringReader failsatonce(bytes, SIZE_MAX, 1);
    EXPECT_EQ(scanmailbox(failsatonce, static_cast<std::int64_t>(bytes.size()), first), ScanEnd::readfailed);
    EXPECT_TRUE(first.lowers.empty());
}

TEST_F(ScannerTest, ASizeTakenTooSmallStopsAtTheNextBlockBoundary) {
    // Tokens at 100 and 6000 lie before the boundary at 8192; the one that
    // crosses it is still open there, and the one at 9000 lies beyond.
    std::string bytes = filler(13000);
    bytes.replace(100, 7, "<a@b.c>");
    bytes.replace(6000, 7, "<d@e.f>");
    bytes.replace(8188, 7, "<g@h.i>");
    bytes.replace(9000, 7, "<j@k.l>");
    struct Case {
        std::int64_t size;
        Strings expected;
        std::vector<std::int64_t> positions;
    } const cases[] = {
        {5000, {"a@b.c", "d@e.f"}, {4096, 8192}},
        {8192, {"a@b.c", "d@e.f"}, {4096, 8192}},
        {4096, {"a@b.c"}, {4096}},
        {1, {"a@b.c"}, {4096}},
        {8193, {"a@b.c", "d@e.f", "g@h.i", "j@k.l"}, {4096, 8192, 12288}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        RecordingSink sink;
        StringReader reader(bytes);
        EXPECT_EQ(scanmailbox(reader, c.size, sink), ScanEnd::endoffile);
        EXPECT_EQ(sink.lowers, c.expected);
        EXPECT_EQ(sink.positions, c.positions);
    }
}

TEST_F(ScannerTest, AFileThatGrewAfterOpeningIsReadUpToTheOldSizesBlock) {
    const std::string path = dir / "grows.dbx";
    writebytes(path, filler(100) + "<a@b.c>" + filler(4900));
    MailboxFile file;
    ASSERT_TRUE(file.open(path));
    const auto size = file.size();
    ASSERT_EQ(size, 5007);
    {
        std::FILE* f = std::fopen(path.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        const std::string more = filler(4000) + "<d@e.f>" + filler(10);
        std::fwrite(more.data(), 1, more.size(), f);
        std::fclose(f);
    }
    RecordingSink sink;
    EXPECT_EQ(scanmailbox(file, *size, sink), ScanEnd::endoffile);
    EXPECT_EQ(sink.lowers, Strings{"a@b.c"});  // "<d@e.f>" starts at 9007, past 8192
    EXPECT_EQ(sink.positions, (std::vector<std::int64_t>{4096, 8192}));
}

TEST_F(ScannerTest, AFileThatShrankAfterOpeningEndsAtItsNewEnd) {
    const std::string path = dir / "shrinks.dbx";
    std::string bytes = filler(10000);
    bytes.replace(100, 7, "<a@b.c>");
    bytes.replace(4996, 7, "<d@e.f>");  // cut in two by the truncation at 5000
    writebytes(path, bytes);
    MailboxFile file;
    ASSERT_TRUE(file.open(path));
    const auto size = file.size();
    ASSERT_EQ(size, 10000);
    ASSERT_EQ(::truncate(path.c_str(), 5000), 0);

    RecordingSink sink;
    EXPECT_EQ(scanmailbox(file, *size, sink), ScanEnd::endoffile);
    EXPECT_EQ(sink.lowers, Strings{"a@b.c"});
    EXPECT_EQ(sink.positions, (std::vector<std::int64_t>{4096, 5000}));
}

TEST_F(ScannerTest, CancelInAnyPumpStopsBeforeTheNextAddress) {
    // Tokens in the first block, a block without any '<', then a token
    // across the third boundary and one at the very end.
    std::string bytes = "<a@b.c> <d@e.f> <g@h.i>" + filler(9000);
    bytes.resize(12285);
    bytes += "<j@k.l>" + filler(500) + "<m@n.o>";
    RecordingSink full;
    ASSERT_EQ(scanfile(bytes, full), ScanEnd::endoffile);
    ASSERT_EQ(full.lowers.size(), 5u);
    ASSERT_GE(full.pumps, 4 + 5) << "a pump per block and before every token";

    for (int k = 1; k <= full.pumps; ++k) {
        SCOPED_TRACE("cancel in pump " + std::to_string(k));
        RecordingSink sink;
        sink.cancelatpump = k;
        ASSERT_EQ(scanfile(bytes, sink), ScanEnd::cancelled);
        EXPECT_EQ(sink.pumps, k) << "the flag is looked at right after the pump";
        const Strings expected(full.lowers.begin(),
                               full.lowers.begin() + static_cast<long>(full.deliveredatpump[k - 1]));
        EXPECT_EQ(sink.lowers, expected);
    }
}

TEST_F(ScannerTest, ABlockWithoutTokensStillPumps) {
    RecordingSink sink;
    sink.cancelatpump = 3;
    ASSERT_EQ(scanfile(filler(4096 * 10), sink), ScanEnd::cancelled);
    EXPECT_EQ(sink.positions, (std::vector<std::int64_t>{4096, 8192}));
}

TEST_F(ScannerTest, ARefusedAddressStopsTheScanAtOnce) {
    RecordingSink sink;
    sink.refuseaddress = 2;
    ASSERT_EQ(scanfile("<a@b.c> <d@e.f> <g@h.i>" + filler(9000) + "<j@k.l>", sink), ScanEnd::stopped);
    EXPECT_EQ(sink.lowers, (Strings{"a@b.c", "d@e.f"}));
    EXPECT_TRUE(sink.positions.empty());
}

TEST(MailboxFile, OpensOnlyExistingFiles) {
    TempFolder dir;
    MailboxFile file;
    EXPECT_FALSE(file.open(dir / "missing.dbx"));
    EXPECT_FALSE(file.isopen());
    EXPECT_FALSE(file.open(dir.path()));
    EXPECT_FALSE(file.isopen());
    EXPECT_EQ(file.size(), std::nullopt);

    writebytes(dir / "m.dbx", "12345");
    ASSERT_TRUE(file.open(dir / "m.dbx"));
    EXPECT_EQ(file.size(), 5);
    char buffer[16];
    EXPECT_EQ(file.read(buffer, sizeof buffer), 5);
    EXPECT_EQ(file.read(buffer, sizeof buffer), 0);
    EXPECT_TRUE(file.close());
    EXPECT_FALSE(file.isopen());
    EXPECT_TRUE(file.close()) << "closing a closed file is not a failure";
}

// Cut into parts of a few blocks, scanned on several threads, files hand out
// exactly what one scan of them one after another does: tokens across part
// and file boundaries, a '<' inside a token, spoilt tokens, a file cut short.
TEST_F(ScannerTest, PartsOnSeveralThreadsHandOutWhatOneScanDoes) {
    static const char* const pieces[] = {
        "<",      ">",        "@",        ".",  "a",  "Z",          " ",    "\r\n",
        "x@y.zz", "<u@v.ww>", "<A@B.CC>", "<<", ">>", "<a b@c.dd>", "<bad", "<verylongaddressname"};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<ScanFile> files;
        unsigned state = seed;
        for (int f = 0; f < 3; ++f) {
            std::string mail;
            const std::size_t size = 20000 + 9000 * static_cast<std::size_t>(f) + seed * 777;
            while (mail.size() < size) {
                state = state * 1103515245u + 12345u;
                const unsigned pick = (state >> 16) % (sizeof pieces / sizeof pieces[0] + 3);
                mail += pick < sizeof pieces / sizeof pieces[0]
                            ? std::string(pieces[pick])
                            : "<n" + std::to_string(state % 97) + "@e.org>";
            }
            const std::string path = dir / ("m" + std::to_string(f) + ".dbx");
            writebytes(path, mail);
            files.push_back({path, static_cast<std::int64_t>(mail.size())});
        }
        // The last file was measured larger than it now is: it was cut short.
        files.back().size += 5000;

        RecordingSink sequential;
        for (const ScanFile& file : files) {
            MailboxFile mailbox;
            ASSERT_TRUE(mailbox.open(file.path));
            EXPECT_EQ(scanmailbox(mailbox, file.size, sequential), ScanEnd::endoffile);
        }
        ASSERT_GT(sequential.lowers.size(), 50u);
        for (const std::size_t partsize : {scanblocksize, 3 * scanblocksize}) {
            for (const unsigned threads : {1u, 2u, 4u}) {
                SCOPED_TRACE("parts of " + std::to_string(partsize) + " on " + std::to_string(threads));
                RecordingSink parallel;
                std::vector<std::size_t> started;
                const ParallelScanEnd end = scanparallel(
                    files, threads, parallel, [&](std::size_t f) { started.push_back(f); }, partsize);
                EXPECT_EQ(end.end, ScanEnd::endoffile);
                EXPECT_EQ(parallel.tokens, sequential.tokens);
                EXPECT_EQ(parallel.lowers, sequential.lowers);
                EXPECT_EQ(started, (std::vector<std::size_t>{0, 1, 2}));
            }
        }
    }
}

TEST_F(ScannerTest, PartsStopAtARefusedAddressAndAtCancel) {
    std::string mail;
    for (int i = 0; i < 20000; ++i) mail += "<u" + std::to_string(i) + "@e.org> ";
    const std::string path = dir / "m.dbx";
    writebytes(path, mail);
    const std::vector<ScanFile> files = {{path, static_cast<std::int64_t>(mail.size())}};

    RecordingSink refusing;
    refusing.refuseaddress = 5000;
    EXPECT_EQ(scanparallel(
                  files, 3, refusing, [](std::size_t) {}, scanblocksize)
                  .end,
              ScanEnd::stopped);
    EXPECT_EQ(refusing.lowers.size(), 5000u);
    EXPECT_EQ(refusing.lowers.back(), "u4999@e.org");

    RecordingSink cancelling;
    cancelling.cancelatpump = 3;
    EXPECT_EQ(scanparallel(
                  files, 3, cancelling, [](std::size_t) {}, scanblocksize)
                  .end,
              ScanEnd::cancelled);
    EXPECT_EQ(cancelling.pumps, 3);
    EXPECT_LT(cancelling.lowers.size(), 20000u);
}

}  // namespace
}  // namespace pellacot
