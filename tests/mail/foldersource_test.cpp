#include "mail/foldersource.hpp"

#include "mail/source.hpp"
#include "support/dbxwriter.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <string>
#include <vector>

namespace pellacot::mail {
namespace {

using testing::TempFolder;

struct Read {
    std::vector<std::string> texts;
    std::vector<std::string> failures;
    std::int64_t consumed = 0, total = 0, damaged = 0;
};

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
    r.consumed = source.consumed();
    r.total = source.total();
    r.damaged = source.damaged();
    return r;
}

std::string message(const std::string& who) { return "From: " + who + "@example.com\nSubject: hi\n\nbody\n"; }

TEST(FolderSource, MaildirReadsCurAndNewInNameOrderAndNothingElse) {
    TempFolder folder;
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
    EXPECT_EQ(static_cast<FolderSource&>(*opened.source).skippedfiles(), 1);
}

TEST(FolderSource, FolderOfMessageFilesReadsEachByItsContent) {
    TempFolder folder;
    folder.write("b.eml", message("bee"));
    folder.write("a.eml", message("ay"));
    folder.write("c.mbox", "From x Mon\n" + message("sea1") + "\nFrom y Mon\n" + message("sea2"));
    folder.write("d.dbx", testing::makedbx({{message("dee")}}).bytes);
    folder.write("e.png", std::string("\x89PNG\r\n\x1a\n", 8));
    folder.write("f.eml", "");
    std::filesystem::create_directory(folder / "sub");
    folder.write("sub/g.eml", message("nested"));
    const OpenedSource opened = opensource(folder.path());
    ASSERT_TRUE(opened.ok()) << opened.error;
    EXPECT_EQ(opened.kind, ContainerKind::emlfolder);
    const Read r = readall(*opened.source);
    EXPECT_EQ(r.texts, (std::vector<std::string>{message("ay"), message("bee"), message("sea1"),
                                                 message("sea2"), message("dee")}));
    EXPECT_EQ(r.consumed, r.total);
    EXPECT_EQ(static_cast<FolderSource&>(*opened.source).skippedfiles(), 1);
}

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
