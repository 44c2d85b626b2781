/*
 * Drives opensource on temporary folders laid out as Maildirs, as folders of message files, as
 * link loops and as a very deep tree, then drains the returned MessageSource with readall and
 * checks the texts, failures and counters it reports. Each test builds its tree in a TempFolder,
 * opens the top path and compares the exact order of texts, because the order in which files and
 * subfolders are visited is part of what is checked. FolderSource is reached by casting the opened
 * source so that skippedfiles can be read.
 */
#include "mail/foldersource.hpp"

#include "common/paths.hpp"

#include "mail/source.hpp"
#include "support/dbxwriter.hpp"
#include "support/systemfiles.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace pellacot::mail {
namespace {

using testing::TempFolder;
using testing::writebytes;

// Everything one pass over a source yields: message texts and failure messages in the order next
// gave them, plus the source's three counters.
struct Read {
    std::vector<std::string> texts;
    std::vector<std::string> failures;
    std::int64_t consumed = 0, total = 0, damaged = 0;
};

// Pulls until next reports end and sorts each result into texts or failures; the cap of 10000
// pulls keeps a source that never ends from hanging the test, and the counters are then read
// wherever it stopped.
Read readall(MessageSource& source) {
    Read r;
    for (int guard = 0; guard < 10000; ++guard) {
        const Pulled p = source.next();
        if (p.kind == Pulled::Kind::end) break;
        if (p.kind == Pulled::Kind::failure)
            r.failures.push_back(p.error);
        else
            r.texts.emplace_back(p.text);
    }
    // The counters are read only after the loop, so a test comparing consumed with total checks
    // the source's final state.
    r.consumed = source.consumed();
    r.total = source.total();
    r.damaged = source.damaged();
    return r;
}

std::string message(const std::string& who) { return "From: " + who + "@example.com\nSubject: hi\n\nbody\n"; }

// Only the three files in cur/ and new/ whose names do not start with a dot are expected. They
// come back ordered by file name across both subfolders (new's 1000.1 before cur's 1000.2 and
// 1000.3), not cur before new.
TEST(FolderSource, MaildirReadsCurAndNewInNameOrderAndNothingElse) {
    TempFolder folder;
    // tmp/ is created and given a file so that the test shows it is never read.
    for (const char* sub : {"cur", "new", "tmp"}) std::filesystem::create_directory(folder / sub);
    folder.write("cur/1000.3.host:2,S", message("third"));
    folder.write("new/1000.1.host", message("first"));
    folder.write("cur/1000.2.host:2,", message("second"));
    folder.write("tmp/1000.0.host", message("being-delivered"));
    folder.write("cur/.hidden", message("hidden"));
    folder.write("new/notes.txt", "just a note, no message\n");
    const OpenedSource opened = opensource(folder.path());
    ASSERT_TRUE(opened.ok()) << opened.error;
    EXPECT_EQ(opened.kind, ContainerKind::maildir);
    const Read r = readall(*opened.source);
    EXPECT_EQ(r.texts, (std::vector<std::string>{message("first"), message("second"), message("third")}));
    EXPECT_TRUE(r.failures.empty());
    EXPECT_EQ(r.consumed, r.total);
    // skippedfiles is expected to be 1 although three written files give no text, so not every
    // unread file is counted as skipped.
    EXPECT_EQ(static_cast<FolderSource&>(*opened.source).skippedfiles(), 1);
}

// Maildir++ keeps each folder of the user's as a Maildir inside the top one
// (.Sent, .Archive.2019); other layouts nest them without the dot. Each is
// read after the folder above it, subfolders in name order; tmp/ and the
// mail program's own folders never.
TEST(FolderSource, MaildirSubfoldersAreReadAfterTheTopFolderInNameOrder) {
    TempFolder folder;
    // Only some of these have cur or new. courierimapkeywords holds a file directly and .Junk has
    // neither, and both are expected to yield nothing.
    for (const char* sub : {"cur", "new", "tmp", ".Sent/cur", ".Sent/new", ".Sent/tmp", ".Archive.2019/cur",
                            "Lists/cur", "Lists/Old/new", "courierimapkeywords", ".Junk"})
        std::filesystem::create_directories(folder / sub);
    folder.write("new/2.host", message("top-new"));
    folder.write("cur/1.host:2,S", message("top-cur"));
    folder.write("tmp/3.host", message("top-tmp"));
    // .Sent gets an empty maildirfolder file and .Archive.2019 does not, yet both are expected to
    // be read.
    folder.write(".Sent/maildirfolder", "");
    folder.write(".Sent/new/5.host", message("sent-new"));
    folder.write(".Sent/cur/4.host:2,S", message("sent-cur"));
    folder.write(".Sent/tmp/6.host", message("sent-tmp"));
    folder.write(".Archive.2019/cur/7.host:2,S", message("archive"));
    folder.write("Lists/cur/8.host:2,S", message("lists"));
    folder.write("Lists/Old/new/9.host", message("lists-old"));
    folder.write("courierimapkeywords/10.host", message("not-a-maildir"));
    folder.write(".Junk/11.host", message("no-cur-or-new"));
    // A plain file at the top of the Maildir is not one of its messages.
    folder.write("dovecot-uidlist", message("top-file"));
    const OpenedSource opened = opensource(folder.path());
    ASSERT_TRUE(opened.ok()) << opened.error;
    EXPECT_EQ(opened.kind, ContainerKind::maildir);
    const Read r = readall(*opened.source);
    // The top folder comes first (cur's 1 before new's 2, by name). Subfolders follow by byte
    // order: .Archive.2019 sorts before .Sent, which sorts before Lists, and the nested Lists/Old
    // follows Lists.
    EXPECT_EQ(r.texts, (std::vector<std::string>{message("top-cur"), message("top-new"), message("archive"),
                                                 message("sent-cur"), message("sent-new"), message("lists"),
                                                 message("lists-old")}));
    EXPECT_TRUE(r.failures.empty());
    EXPECT_EQ(r.consumed, r.total);
}

// Links to folders are never followed and no folder is entered twice, so a
// link back up ends the walk instead of sending it round for ever; each is
// told in its place, and the rest is read once.
TEST(FolderSource, ALinkToAFolderIsToldAndNotFollowed) {
    // Skipped where symbolic links cannot be made, with the reason nosymlinks gives.
    if (const std::string why = testing::nosymlinks(); !why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, target
        std::vector<std::string> told;                           // the folders told, in order
    };
    // Links under emls open the message-file folder and links under md open the Maildir. Two links
    // naming each other lead to no folder and are expected to pass without any failure.
    const Case cases[] = {
        {"a link to the folder itself", {{"emls/loop", "."}}, {"emls/loop"}},
        {"a link from a subfolder back up", {{"emls/sub/up", ".."}}, {"emls/sub/up"}},
        {"two links that lead to each other", {{"emls/a", "b"}, {"emls/b", "a"}}, {}},
        {"a Maildir subfolder that is a link to the Maildir", {{"md/.Again", "."}}, {"md/.Again"}},
        {"a Maildir's new/ that leads nowhere", {{"md/new", "new"}}, {"md/new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::filesystem::create_directories(folder / "emls/sub");
        folder.write("emls/1.eml", message("one"));
        folder.write("emls/sub/2.eml", message("two"));
        std::filesystem::create_directories(folder / "md/cur");
        folder.write("md/cur/1.host", message("one"));
        folder.write("md/cur/2.host", message("two"));
        for (const auto& [link, target] : c.links) ASSERT_TRUE(testing::makesymlink(target, folder / link));
        // The mailbox opened is the first path component of the first link: emls/sub/up gives
        // folder/emls, and md/.Again gives folder/md.
        const std::string mailbox = folder / c.links.front().first.substr(0, c.links.front().first.find('/'));
        const OpenedSource opened = opensource(mailbox);
        ASSERT_TRUE(opened.ok()) << opened.error;
        const Read r = readall(*opened.source);
        EXPECT_EQ(r.texts, (std::vector<std::string>{message("one"), message("two")}));
        // Each failure must name, by full path, the told folder at the same position, so both the
        // count and the order are checked.
        ASSERT_EQ(r.failures.size(), c.told.size());
        for (std::size_t i = 0; i < c.told.size(); ++i)
            EXPECT_NE(r.failures[i].find(folder / c.told[i]), std::string::npos) << r.failures[i];
        EXPECT_EQ(r.consumed, r.total);
    }
}

// However deep a tree goes, the walk ends: folders below the limit are read,
// the first one past it is told and left.
TEST(FolderSource, AVeryDeepTreeIsReadDownToTheLimit) {
    TempFolder folder;
    std::string path = folder.path();
    std::vector<std::string> expected;
    std::string toodeep;
    // Builds depths 0 to maxfolderdepth + 8, each a d folder inside the last and each holding one
    // message tagged by its depth. Only depths up to maxfolderdepth are expected, and toodeep
    // keeps the first path past it.
    for (int depth = 0; depth <= maxfolderdepth + 8; ++depth) {
        if (depth > 0) path = joinpath(path, "d");
        std::filesystem::create_directory(path);
        writebytes(path + "/m.eml", message("depth" + std::to_string(depth)));
        if (depth <= maxfolderdepth)
            expected.push_back(message("depth" + std::to_string(depth)));
        else if (toodeep.empty())
            toodeep = path;
    }
    const OpenedSource opened = opensource(folder.path());
    ASSERT_TRUE(opened.ok()) << opened.error;
    const Read r = readall(*opened.source);
    EXPECT_EQ(r.texts, expected);
    ASSERT_EQ(r.failures.size(), 1u);
    // A match at position 0 requires the failure to begin with that path followed by " is not
    // read"; the size check above allows no report for the folders below it.
    EXPECT_EQ(r.failures[0].find(toodeep + " is not read"), 0u) << r.failures[0];
}

// Files are taken in name order, so a.eml comes before b.eml although it was written later. The
// mbox file yields both of its messages in place, the dbx file yields its one, and the files come
// before the subfolder. The dot folder is not entered.
TEST(FolderSource, FolderOfMessageFilesReadsEachByItsContent) {
    TempFolder folder;
    folder.write("b.eml", message("bee"));
    folder.write("a.eml", message("ay"));
    folder.write("c.mbox", "From x Mon\n" + message("sea1") + "\nFrom y Mon\n" + message("sea2"));
    folder.write("d.dbx", testing::makedbx({{message("dee")}}).bytes);
    // Eight bytes of a PNG signature, expected to give no text.
    folder.write("e.png", std::string("\x89PNG\r\n\x1a\n", 8));
    // An empty .eml file gives no text either.
    folder.write("f.eml", "");
    std::filesystem::create_directory(folder / "sub");
    folder.write("sub/g.eml", message("nested"));
    std::filesystem::create_directory(folder / ".hidden");
    folder.write(".hidden/h.eml", message("hidden"));
    const OpenedSource opened = opensource(folder.path());
    ASSERT_TRUE(opened.ok()) << opened.error;
    EXPECT_EQ(opened.kind, ContainerKind::emlfolder);
    const Read r = readall(*opened.source);
    // The folder's own files first, then its subfolders.
    EXPECT_EQ(r.texts, (std::vector<std::string>{message("ay"), message("bee"), message("sea1"),
                                                 message("sea2"), message("dee"), message("nested")}));
    EXPECT_EQ(r.consumed, r.total);
    EXPECT_EQ(static_cast<FolderSource&>(*opened.source).skippedfiles(), 1);
}

// The file is removed after opensource has listed the folder, so the listing still holds 2.eml.
// Reading it then yields one failure naming it, and consumed still reaches total.
TEST(FolderSource, FileGoneSinceListingIsAFailureAndTheRestIsRead) {
    TempFolder folder;
    folder.write("1.eml", message("one"));
    folder.write("2.eml", message("two"));
    folder.write("3.eml", message("three"));
    const OpenedSource opened = opensource(folder.path());
    ASSERT_TRUE(opened.ok()) << opened.error;
    std::filesystem::remove(folder / "2.eml");
    const Read r = readall(*opened.source);
    EXPECT_EQ(r.texts, (std::vector<std::string>{message("one"), message("three")}));
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_NE(r.failures[0].find("2.eml"), std::string::npos) << r.failures[0];
    EXPECT_EQ(r.consumed, r.total);
}

TEST(FolderSource, DamageInsideAFolderCounts) {
    TempFolder folder;
    testing::DbxLayout layout =
        testing::makedbx({{message("one") + std::string(600, 'x')}, {message("two")}});
    // Overwrites a word twelve bytes into the first block of the first message with a very large
    // value. The folder's damaged count must then carry the one damaged message from inside the
    // dbx file.
    testing::putword(layout.bytes, layout.blocks[0][0] + 12, 0x7FFFFFF0);
    folder.write("a.dbx", layout.bytes);
    folder.write("b.eml", message("three"));
    const OpenedSource opened = opensource(folder.path());
    ASSERT_TRUE(opened.ok()) << opened.error;
    const Read r = readall(*opened.source);
    EXPECT_EQ(r.damaged, 1);
    EXPECT_EQ(r.texts.size(), 4u);  // part of one, two, the rest of one recovered, three
}

}  // namespace
}  // namespace pellacot::mail
