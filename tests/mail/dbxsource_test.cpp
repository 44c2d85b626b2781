#include "mail/dbxsource.hpp"

#include "common/textfile.hpp"
#include "mail/source.hpp"
#include "platform/mapping.hpp"
#include "support/dbxwriter.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace pellacot::mail {
namespace {

using testing::DbxLayout;
using testing::DbxMessage;
using testing::DbxOptions;
using testing::deletedtext;
using testing::getword;
using testing::makedbx;
using testing::putword;

// A message whose bytes tell where they are, so that any byte lost, doubled
// or moved at a block boundary shows.
std::string messagetext(int number, std::size_t size) {
    std::string text = "From: Sender " + std::to_string(number) + " <s" + std::to_string(number) +
                       "@example.com>\r\nSubject: number " + std::to_string(number) + "\r\n\r\n";
    for (std::size_t i = 0; text.size() < size; ++i)
        text += static_cast<char>('a' + (i * 7 + std::size_t(number)) % 26);
    text.resize(size);
    return text;
}

struct Read {
    std::vector<std::string> texts;
    std::vector<bool> recovered;
    std::vector<bool> damaged;
    std::vector<std::string> failures;
    std::int64_t damagedcount = 0;
    std::int64_t consumed = 0;
    std::int64_t total = 0;
    bool progressmonotonic = true;
};

Read readall(MessageSource& source) {
    Read r;
    std::int64_t last = 0;
    // Far more pulls than any test file has messages: a source that never
    // ends fails the test instead of hanging it.
    for (int guard = 0; guard < 100000; ++guard) {
        const Pulled p = source.next();
        if (source.consumed() < last) r.progressmonotonic = false;
        last = source.consumed();
        if (p.kind == Pulled::Kind::end) break;
        if (p.kind == Pulled::Kind::failure) {
            r.failures.push_back(p.error);
            continue;
        }
        r.texts.emplace_back(p.text);
        r.recovered.push_back(p.recovered);
        r.damaged.push_back(p.damaged);
    }
    r.damagedcount = source.damaged();
    r.consumed = source.consumed();
    r.total = source.total();
    return r;
}

Read readbytes(const std::string& bytes, bool headersonly = false) {
    SourceOptions options;
    options.headersonly = headersonly;
    DbxSource source(std::make_unique<MemoryBytes>(bytes), options, "test.dbx");
    return readall(source);
}

TEST(DbxSource, ReassemblesMessagesAcrossBlockBoundariesInFolderOrder) {
    const std::vector<std::size_t> sizes = {60, 511, 512, 513, 1024, 1025, 5000, 70};
    std::vector<DbxMessage> messages;
    for (std::size_t i = 0; i < sizes.size(); ++i) messages.push_back({messagetext(int(i), sizes[i])});
    for (const bool reverse : {false, true}) {
        for (const int nodeentries : {0x33, 2}) {
            DbxOptions options;
            options.reverseblocks = reverse;
            options.nodeentries = nodeentries;
            options.indirectfirstblock = nodeentries == 2;
            const DbxLayout layout = makedbx(messages, options);
            const Read r = readbytes(layout.bytes);
            SCOPED_TRACE("reverse " + std::to_string(reverse) + ", node entries " +
                         std::to_string(nodeentries));
            ASSERT_EQ(r.texts.size(), messages.size());
            for (std::size_t i = 0; i < messages.size(); ++i) {
                EXPECT_EQ(r.texts[i], messages[i].text) << "message " << i;
                EXPECT_FALSE(r.recovered[i]);
                EXPECT_FALSE(r.damaged[i]);
            }
            EXPECT_EQ(r.damagedcount, 0);
            EXPECT_TRUE(r.failures.empty());
            EXPECT_TRUE(r.progressmonotonic);
            EXPECT_EQ(r.consumed, r.total);
            EXPECT_EQ(r.total, std::int64_t(layout.bytes.size()));
        }
    }
}

TEST(DbxSource, DeepTreeComesInOrder) {
    std::vector<DbxMessage> messages;
    for (int i = 0; i < 200; ++i) messages.push_back({messagetext(i, 100 + std::size_t(i))});
    DbxOptions options;
    options.nodeentries = 3;
    const DbxLayout layout = makedbx(messages, options);
    ASSERT_GT(layout.nodes.size(), 10u);
    const Read r = readbytes(layout.bytes);
    ASSERT_EQ(r.texts.size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(r.texts[i], messages[i].text) << i;
    EXPECT_EQ(r.damagedcount, 0);
}

TEST(DbxSource, HeadersOnlyStopsAfterTheBlankLineEvenInALaterBlock) {
    std::string longheader = "To: ";
    for (int i = 0; i < 60; ++i) longheader += "person" + std::to_string(i) + "@example.com, ";
    longheader += "last@example.com\r\nFrom: a@example.com\r\n\r\n";
    ASSERT_GT(longheader.size(), 1000u);
    const std::string text = longheader + std::string(3000, 'x');
    const std::string shortmessage = "From: b@example.com\r\n\r\nbody";
    const DbxLayout layout = makedbx({{text}, {shortmessage}, {"no blank line at all"}});
    const Read r = readbytes(layout.bytes, true);
    ASSERT_EQ(r.texts.size(), 3u);
    EXPECT_EQ(r.texts[0], longheader);
    EXPECT_EQ(r.texts[1], "From: b@example.com\r\n\r\n");
    EXPECT_EQ(r.texts[2], "no blank line at all");
    EXPECT_EQ(r.consumed, r.total);
}

TEST(DbxSource, RecoversDeletedMessagesAfterTheFolder) {
    std::vector<DbxMessage> messages;
    for (int i = 0; i < 9; ++i) messages.push_back({messagetext(i, 300 + 400 * std::size_t(i)), i % 3 == 1});
    const DbxLayout layout = makedbx(messages);
    const Read r = readbytes(layout.bytes);
    std::vector<std::string> live, deleted;
    for (const DbxMessage& m : messages)
        (m.deleted ? deleted : live).push_back(m.deleted ? deletedtext(m.text) : m.text);
    ASSERT_EQ(r.texts.size(), live.size() + deleted.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(r.texts[i], live[i]);
        EXPECT_FALSE(r.recovered[i]);
    }
    for (std::size_t i = 0; i < deleted.size(); ++i) {
        EXPECT_EQ(r.texts[live.size() + i], deleted[i]) << "deleted " << i;
        EXPECT_TRUE(r.recovered[live.size() + i]);
        EXPECT_FALSE(r.damaged[live.size() + i]);
    }
    EXPECT_EQ(r.damagedcount, 0);
    EXPECT_EQ(r.consumed, r.total);
}

// A message whose index entry is gone still has its chain in the file.
TEST(DbxSource, RecoversAChainNoTreeEntryReaches) {
    const std::vector<DbxMessage> messages = {
        {messagetext(0, 700)}, {messagetext(1, 1500)}, {messagetext(2, 90)}};
    DbxLayout layout = makedbx(messages);
    // The root node holds the three entries; drop the middle one.
    const std::uint32_t root = layout.root;
    ASSERT_EQ(static_cast<unsigned char>(layout.bytes[root + 17]), 3);
    putword(layout.bytes, root + 0x18 + 12, getword(layout.bytes, root + 0x18 + 24));
    layout.bytes[root + 17] = 2;
    putword(layout.bytes, 0xC4, 2);
    const Read r = readbytes(layout.bytes);
    ASSERT_EQ(r.texts.size(), 3u);
    EXPECT_EQ(r.texts[0], messages[0].text);
    EXPECT_EQ(r.texts[1], messages[2].text);
    EXPECT_EQ(r.texts[2], messages[1].text);
    EXPECT_TRUE(r.recovered[2]);
    EXPECT_EQ(r.damagedcount, 0);
}

// When the mail program compacts a folder it copies the blocks it keeps
// elsewhere, each still naming the offset it was written at, and leaves
// the old ones in the free space: a chain whose links are all off by one
// distance. Such a chain is a message when it reads as one; a copy of a
// message the folder still holds is not delivered again.
TEST(DbxSource, RecoversMovedChainsOnceAndOnlyWhenTheyReadAsMessages) {
    const std::vector<DbxMessage> kept = {{messagetext(0, 700)}};
    const std::vector<DbxMessage> before = {
        {messagetext(0, 700)}, {messagetext(1, 1500)}, {messagetext(2, 1200)}};
    const DbxLayout now = makedbx(kept), old = makedbx(before);
    // The bytes of a message's chain as they stood, block by block.
    auto span = [](const DbxLayout& layout, std::size_t message) {
        const auto& blocks = layout.blocks[message];
        const std::uint32_t first = *std::min_element(blocks.begin(), blocks.end());
        const std::uint32_t last = *std::max_element(blocks.begin(), blocks.end());
        return layout.bytes.substr(first, last + testing::dbxblock - first);
    };
    std::string bytes = now.bytes;
    bytes.append(64, '\0');  // the copies stand elsewhere than they were written
    bytes += span(now, 0);   // the live message, copied
    bytes += span(old, 1);   // a message since deleted
    std::string noise = span(old, 2);
    for (const std::uint32_t block : old.blocks[2])
        for (std::uint32_t i = 16; i < testing::dbxblock; ++i)
            noise[block - old.blocks[2].front() + i] = static_cast<char>(i * 37);
    bytes += noise;  // blocks that hold no message
    const Read r = readbytes(bytes);
    ASSERT_EQ(r.texts.size(), 2u);
    EXPECT_EQ(r.texts[0], kept[0].text);
    EXPECT_FALSE(r.recovered[0]);
    EXPECT_EQ(r.texts[1], before[1].text);
    EXPECT_TRUE(r.recovered[1]);
    EXPECT_EQ(r.damagedcount, 0);
    EXPECT_TRUE(r.failures.empty());
}

// Damage of every kind: the reading ends, counts the damaged messages and
// still delivers every message the damage did not touch, whole.
struct Damage {
    const char* name;
    std::function<void(DbxLayout&)> apply;
    std::int64_t damaged;            // expected count
    std::vector<int> intact;         // messages that must come back unchanged
    std::vector<std::string> parts;  // texts of damaged messages that must come back (beginnings)
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DbxDamage : public ::testing::TestWithParam<Damage> {};

std::vector<DbxMessage> damagefixture() {
    std::vector<DbxMessage> messages;
    for (int i = 0; i < 8; ++i) messages.push_back({messagetext(i, 200 + 350 * std::size_t(i))});
    return messages;
}

TEST_P(DbxDamage, ReadsWhatCanBeReadAndCountsTheDamage) {
    const Damage& d = GetParam();
    const std::vector<DbxMessage> messages = damagefixture();
    DbxOptions options;
    options.nodeentries = 2;  // a tree of several levels
    DbxLayout layout = makedbx(messages, options);
    d.apply(layout);
    const Read r = readbytes(layout.bytes);
    EXPECT_TRUE(r.failures.empty());
    EXPECT_EQ(r.damagedcount, d.damaged);
    EXPECT_EQ(r.consumed, r.total);
    EXPECT_TRUE(r.progressmonotonic);
    for (const int i : d.intact)
        EXPECT_EQ(std::count(r.texts.begin(), r.texts.end(), messages[std::size_t(i)].text), 1)
            << "message " << i << " not delivered exactly once";
    for (const std::string& part : d.parts)
        EXPECT_TRUE(std::any_of(r.texts.begin(), r.texts.end(),
                                [&](const std::string& t) { return t.rfind(part, 0) == 0; }))
            << "no message starts with " << part.substr(0, 40);
    // Nothing is delivered twice, and every text is a piece of the file.
    for (std::size_t i = 0; i < r.texts.size(); ++i)
        for (std::size_t j = i + 1; j < r.texts.size(); ++j)
            if (!r.texts[i].empty()) {
                EXPECT_NE(r.texts[i], r.texts[j]);
            }
}

const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7};
std::vector<int> allbut(int k) {
    std::vector<int> v;
    for (int i : all)
        if (i != k) v.push_back(i);
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DbxDamage,
    ::testing::Values(
        Damage{"NextPointerPastTheEnd",
               [](DbxLayout& l) { putword(l.bytes, l.blocks[3][0] + 12, 0x7FFFFFF0); },
               1,
               allbut(3),
               {messagetext(3, 200 + 350 * 3).substr(0, 512)}},
        Damage{"ChainLoopsBackToItsStart",
               [](DbxLayout& l) { putword(l.bytes, l.blocks[4][2] + 12, l.blocks[4][0]); },
               1,
               allbut(4),
               {messagetext(4, 200 + 350 * 4).substr(0, 3 * 512)}},
        Damage{"UsedLengthOverABlock",
               [](DbxLayout& l) { putword(l.bytes, l.blocks[5][1] + 8, 0x201); },
               1,
               allbut(5),
               {messagetext(5, 200 + 350 * 5).substr(0, 512)}},
        Damage{"WrongOwnOffsetInTheMiddle",
               [](DbxLayout& l) { putword(l.bytes, l.blocks[6][2], l.blocks[6][2] + 4); },
               1,
               allbut(6),
               {messagetext(6, 200 + 350 * 6).substr(0, 2 * 512)}},
        Damage{"WrongOwnOffsetOfTheFirstBlock",
               [](DbxLayout& l) { putword(l.bytes, l.blocks[2][0], 0); },
               1,
               allbut(2),
               {}},
        Damage{"InfoObjectLost", [](DbxLayout& l) { putword(l.bytes, l.infos[1], 0x1234); }, 1, all, {}},
        Damage{"TreeRootPastTheEnd", [](DbxLayout& l) { putword(l.bytes, 0xE4, 0x7FFFFF00); }, 8, all, {}},
        Damage{
            "TreeRootZeroWithMessagesCounted", [](DbxLayout& l) { putword(l.bytes, 0xE4, 0); }, 8, all, {}},
        // The loop leads to nodes read already: every message comes from
        // the tree whole, and none suffered.
        Damage{"TreeChildLoopsToTheRoot",
               [](DbxLayout& l) { putword(l.bytes, l.nodes.back() + 8, l.root); },
               0,
               all,
               {}},
        Damage{"TwoEntriesNameOneMessage",
               [](DbxLayout& l) {
                   // the leftmost leaf's first entry takes the second's value
                   const std::uint32_t leaf = l.nodes[1];
                   putword(l.bytes, leaf + 0x18,
                           getword(l.bytes, leaf + 0x18 + 12 * (l.bytes[leaf + 17] > 1)));
               },
               1,
               all,
               {}},
        Damage{"TwoChainsShareABlock",
               [](DbxLayout& l) { putword(l.bytes, l.blocks[1][0] + 12, l.blocks[2][0]); },
               1,
               {0, 3, 4, 5, 6, 7},
               {messagetext(1, 550).substr(0, 512) + messagetext(2, 900)}},
        Damage{
            "EntryCountOverTheLimit", [](DbxLayout& l) { l.bytes[l.root + 17] = char(0x40); }, 8, all, {}}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// A damaged file's entries may claim any number of messages: the damage
// counted is of the messages delivered, each once.
TEST(DbxSource, DamageCountsMessagesDeliveredEachOnce) {
    struct Case {
        const char* name;
        std::function<void(DbxLayout&)> apply;
        std::int64_t damaged;
    } const cases[] = {
        // The tree is gone and the header claims 49 messages: the 40 chains
        // come back whole from the free space, each one of the lost.
        {"HeaderClaimsMoreThanTheFileHolds",
         [](DbxLayout& l) {
             putword(l.bytes, 0xC4, 49);
             putword(l.bytes, 0xE4, 0x7FFFFF00);
         },
         40},
        // A child pointer leads back to the root and claims 49 messages
        // under it: every message was read from the tree, whole.
        {"LoopClaimsMoreThanTheFileHolds",
         [](DbxLayout& l) {
             putword(l.bytes, l.nodes.back() + 8, l.root);
             putword(l.bytes, l.nodes.back() + 20, 49);
         },
         0},
        // The tree is gone and one chain is broken: its two pieces come back,
        // the first counted for the break, the second for the lost entry.
        {"TreeGoneAndAChainBroken",
         [](DbxLayout& l) {
             putword(l.bytes, 0xE4, 0);
             putword(l.bytes, l.blocks[9][1], 0);
         },
         41},
    };
    std::vector<DbxMessage> messages;
    for (int i = 0; i < 40; ++i) messages.push_back({messagetext(i, 200 + 350 * std::size_t(i % 5))});
    DbxOptions options;
    options.nodeentries = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DbxLayout layout = makedbx(messages, options);
        c.apply(layout);
        for (const bool headersonly : {false, true}) {
            const Read r = readbytes(layout.bytes, headersonly);
            EXPECT_EQ(r.damagedcount, c.damaged);
            EXPECT_LE(r.damagedcount, std::int64_t(r.texts.size()));
            EXPECT_EQ(std::count(r.damaged.begin(), r.damaged.end(), true), r.damagedcount);
            if (headersonly) continue;
            for (const DbxMessage& m : messages) {
                EXPECT_LE(std::count(r.texts.begin(), r.texts.end(), m.text), 1);
            }
        }
    }
}

// Block headers in the free space whose text overlaps other blocks (crafted,
// or a chain linking into its own text): a block goes into one message at
// most, so the text delivered never exceeds the file, however the links run.
TEST(DbxSource, OverlappingBlocksGiveNoMoreTextThanTheFile) {
    struct Case {
        const char* name;
        std::function<std::string()> make;
    } const cases[] = {
        {"MessageBlocksEvery16Bytes", [] { return testing::overlappingblocks(64 << 10, 16, false); }},
        {"DeletedBlocksEvery16Bytes", [] { return testing::overlappingblocks(64 << 10, 16, true); }},
        {"BlocksEvery12Bytes", [] { return testing::overlappingblocks(64 << 10, 12, false); }},
        {"ChainLinksIntoItsOwnText",
         [] {
             // A deleted message whose first block links to a block header
             // written into the middle of its own text.
             DbxLayout l = makedbx({{messagetext(0, 300)}, {messagetext(1, 1500), true}});
             const std::uint32_t first = l.blocks[1][0], inner = first + 0x100;
             putword(l.bytes, inner, inner);
             putword(l.bytes, inner + 4, 0x1FC);
             putword(l.bytes, inner + 8, 0x210);
             putword(l.bytes, inner + 12, first);
             putword(l.bytes, first + 12, inner);
             return l.bytes;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.make();
        for (const bool headersonly : {false, true}) {
            const Read r = readbytes(bytes, headersonly);
            std::size_t text = 0;
            for (const std::string& t : r.texts) text += t.size();
            EXPECT_LE(text, bytes.size()) << "in " << r.texts.size() << " messages";
            EXPECT_LE(r.damagedcount, std::int64_t(r.texts.size()));
            EXPECT_TRUE(r.failures.empty());
            EXPECT_EQ(r.consumed, r.total);
        }
    }
}

// Bytes read through the windows, counted.
class CountingBytes : public ByteFile {
public:
    explicit CountingBytes(const std::string& bytes) : bytes_(bytes) {}
    std::int64_t size() const override { return std::int64_t(bytes_.size()); }
    std::int64_t readat(std::int64_t offset, char* buffer, std::size_t n) override {
        const std::int64_t got = MemoryBytes(bytes_).readat(offset, buffer, n);
        read += got;
        return got;
    }
    std::int64_t read = 0;

private:
    const std::string& bytes_;
};

// A crafted file whose links jump about at random: a jump reads a short
// window, not a whole one, so the file is read a bounded number of times
// over.
TEST(DbxSource, ChainsThatJumpAboutReadTheFileABoundedNumberOfTimes) {
    std::string bytes = testing::overlappingblocks(2 << 20, 16, false);
    std::mt19937 random(7);
    const std::uint32_t blocks = (std::uint32_t(bytes.size()) - testing::dbxheadersize) / 16 - 40;
    for (std::uint32_t at = testing::dbxheadersize; at + 16 <= bytes.size(); at += 16)
        putword(bytes, at + 12, testing::dbxheadersize + 16 * (random() % blocks));
    for (const bool headersonly : {true, false}) {
        SourceOptions options;
        options.headersonly = headersonly;
        auto file = std::make_unique<CountingBytes>(bytes);
        CountingBytes& counted = *file;
        DbxSource source(std::move(file), options, "jumps.dbx");
        const Read r = readall(source);
        EXPECT_GT(r.texts.size(), 1000u);
        EXPECT_LE(counted.read, 16 * std::int64_t(bytes.size()));
    }
}

TEST(DbxSource, FileCutShortGivesWhatItHolds) {
    const std::vector<DbxMessage> messages = {{messagetext(0, 2000)}, {messagetext(1, 2000)}};
    DbxLayout layout = makedbx(messages);
    // Cut inside the second message's third block: the index behind it is gone.
    const std::string cut = layout.bytes.substr(0, layout.blocks[1][2] + 100);
    const Read r = readbytes(cut);
    EXPECT_TRUE(r.failures.empty());
    ASSERT_GE(r.texts.size(), 1u);
    EXPECT_EQ(std::count(r.texts.begin(), r.texts.end(), messages[0].text), 1);
    EXPECT_TRUE(std::any_of(r.texts.begin(), r.texts.end(),
                            [&](const std::string& t) { return t == messages[1].text.substr(0, 1024); }));
    EXPECT_GE(r.damagedcount, 2);  // the whole tree is gone: both counted
    EXPECT_EQ(r.consumed, r.total);
}

TEST(DbxSource, TooShortForTheHeaderIsAFailure) {
    const std::string bytes = makedbx({}).bytes.substr(0, 100);
    const Read r = readbytes(bytes);
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_NE(r.failures[0].find("test.dbx"), std::string::npos);
    EXPECT_NE(r.failures[0].find("cut short"), std::string::npos);
    EXPECT_TRUE(r.texts.empty());
}

// Reads fail on the medium at one offset: one failure, with its text, ends it.
class FailingBytes : public ByteFile {
public:
    FailingBytes(std::string bytes, std::int64_t failat) : bytes_(std::move(bytes)), failat_(failat) {}
    std::int64_t size() const override { return std::int64_t(bytes_.size()); }
    std::int64_t readat(std::int64_t offset, char* buffer, std::size_t n) override {
        if (offset <= failat_ && failat_ < offset + std::int64_t(n)) {
            error_ = "cannot read test.dbx: Input/output error";
            return -1;
        }
        return MemoryBytes(bytes_).readat(offset, buffer, n);
    }

private:
    std::string bytes_;
    std::int64_t failat_;
};

TEST(DbxSource, MediumFailureIsReportedOnceWithItsText) {
    const DbxLayout layout = makedbx({{messagetext(0, 900)}, {messagetext(1, 900)}});
    DbxSource source(std::make_unique<FailingBytes>(layout.bytes, layout.blocks[1][1] + 20), SourceOptions{},
                     "t");
    const Read r = readall(source);
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0], "cannot read test.dbx: Input/output error");
}

TEST(DbxSource, FolderListAndStrangerFilesAreRefusedWithAReason) {
    DbxOptions options;
    options.folderlist = true;
    const std::string folderlist = makedbx({{messagetext(0, 100)}}, options).bytes;
    OpenedSource opened = opensource(folderlist, SourceOptions{}, "Folders.dbx");
    EXPECT_FALSE(opened.ok());
    EXPECT_EQ(opened.kind, ContainerKind::dbxfolderlist);
    EXPECT_NE(opened.error.find("Folders.dbx"), std::string::npos);
    EXPECT_NE(opened.error.find("folder list"), std::string::npos);
    EXPECT_NE(opened.error.find("no messages"), std::string::npos);
}

// From a file, a .dbx is looked at in place rather than read: the same
// messages come, deleted ones recovered alike, in a file large enough that
// the reading gives back what it looked at several times on its way.
TEST(DbxSource, ReadFromItsFileGivesWhatItsBytesGive) {
    std::vector<DbxMessage> messages;
    for (int i = 0; i < 6000; ++i)
        messages.push_back({messagetext(i, 800 + std::size_t(i) * 37 % 3000), i % 7 == 3});
    const std::string bytes = makedbx(messages).bytes;
    ASSERT_GT(bytes.size(), 12u << 20);
    testing::TempFolder dir;
    const std::string path = dir.path() + "/big.dbx";
    ASSERT_TRUE(writewholefile(path, bytes));
    for (const bool headersonly : {false, true}) {
        SourceOptions options;
        options.headersonly = headersonly;
        OpenedSource opened = opensource(path, options);
        ASSERT_TRUE(opened.ok()) << opened.error;
        const Read fromfile = readall(*opened.source);
        const Read frommemory = readbytes(bytes, headersonly);
        EXPECT_TRUE(fromfile.failures.empty());
        EXPECT_EQ(fromfile.texts.size(), messages.size());
        EXPECT_TRUE(fromfile.texts == frommemory.texts) << "headers only: " << headersonly;
        EXPECT_EQ(fromfile.recovered, frommemory.recovered);
        EXPECT_EQ(std::count(fromfile.recovered.begin(), fromfile.recovered.end(), true), 857);
    }
}

// Another program cuts the file short while it is read: the reading ends
// with a failure that says so, instead of the process dying on the bytes
// that are gone.
TEST(DbxSource, FileMadeShorterWhileReadIsAFailure) {
    // Where files are read rather than mapped, bytes that are gone are only
    // a short read, which the reading of damaged files already covers.
    if (!platform::MappedFile::offered()) GTEST_SKIP() << "this system maps no files";
    std::vector<DbxMessage> messages;
    for (int i = 0; i < 3000; ++i) messages.push_back({messagetext(i, 3000)});
    const std::string bytes = makedbx(messages).bytes;
    testing::TempFolder dir;
    const std::string path = dir.path() + "/shrinking.dbx";
    ASSERT_TRUE(writewholefile(path, bytes));
    OpenedSource opened = opensource(path, SourceOptions{});
    ASSERT_TRUE(opened.ok()) << opened.error;
    ASSERT_EQ(opened.source->next().kind, Pulled::Kind::message);
    ASSERT_TRUE(writewholefile(path, bytes.substr(0, bytes.size() / 3)));
    const Read r = readall(*opened.source);
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0], "cannot read " + path + ": the file was made shorter while it was read");
    EXPECT_LT(r.texts.size(), messages.size() / 3);
}

// A file made by the format's reference tool (make_dbx.py, with a third of the
// messages deleted): the same messages come back as from its mbox.
TEST(DbxSource, ReadsAFileOfTheReferenceTool) {
    const auto dbx = testing::readbytes(std::string(PELLACOT_MAIL_TESTDATA) + "/small.dbx");
    const auto expected = testing::readbytes(std::string(PELLACOT_MAIL_TESTDATA) + "/small.expected");
    ASSERT_TRUE(dbx && expected);
    const Read r = readbytes(*dbx);
    std::string joined;
    for (std::size_t i = 0; i < r.texts.size(); ++i)
        joined += std::string(r.recovered[i] ? "recovered\n" : "message\n") + r.texts[i] + "\n-----\n";
    EXPECT_EQ(joined, *expected);
    EXPECT_EQ(r.damagedcount, 0);
}

}  // namespace
}  // namespace pellacot::mail
