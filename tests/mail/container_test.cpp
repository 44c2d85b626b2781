/*
 * Checks how mail containers are recognised by their content. detectbytes is run against a table
 * of byte prefixes, each with its expected kind. detectcontainer is given real paths in a
 * temporary folder: files, folders, missing paths and files of other formats. Its error text must
 * name the path and the formats it accepts, and opensource must give the same error for the same
 * file. FileBytes::open is checked to refuse anything but a regular file, and an empty file opens
 * as a mailbox that ends at once.
 */
#include "mail/container.hpp"

#include "mail/bytefile.hpp"
#include "mail/source.hpp"
#include "support/dbxwriter.hpp"
#include "support/systemfiles.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace pellacot::mail {
namespace {

using testing::TempFolder;

// One table row: name becomes the test's name, head is the bytes judged, kind is the expected
// verdict.
struct Bytes {
    const char* name;
    std::string head;
    ContainerKind kind;
};

// Lets gtest print a row by its name instead of dumping head, which may hold binary bytes.
void PrintTo(const Bytes& b, std::ostream* os) { *os << b.name; }

class DetectBytes : public ::testing::TestWithParam<Bytes> {};

TEST_P(DetectBytes, JudgesByTheFirstBytes) { EXPECT_EQ(detectbytes(GetParam().head), GetParam().kind); }

// The first 16 bytes of an empty folder built by the test writer, so the rows below vary one byte
// of a real header rather than spelling one out.
const std::string dbxhead = testing::makedbx({}).bytes.substr(0, 16);
// s is taken by value, so dbxhead stays untouched; at must lie inside s.
std::string withbyte(std::string s, std::size_t at, char c) {
    s[at] = c;
    return s;
}

// Byte 4 decides between a mail folder, a folder list and an unknown kind, and a header cut to 6
// bytes is not recognised. A blank before the colon still makes a field, a space inside the name
// does not, and a leading blank line rules out a message. A number line then a header is emlx, but
// a 12-digit number is too long. Empty input is its own kind, not unknown. Each instance is named
// after its row, so names must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, DetectBytes,
    ::testing::Values(
        Bytes{"DbxMailFolder", dbxhead, ContainerKind::dbx},
        Bytes{"DbxFolderList", withbyte(dbxhead, 4, char(0xc6)), ContainerKind::dbxfolderlist},
        Bytes{"OtherDbxKind", withbyte(dbxhead, 4, char(0xc7)), ContainerKind::unknown},
        Bytes{"DbxMagicCut", dbxhead.substr(0, 6), ContainerKind::unknown},
        Bytes{"Mbox", "From someone@example.com Mon Jan  6 10:00:00 2003\n", ContainerKind::mbox},
        Bytes{"MessageHeader", "Return-Path: <a@example.com>\r\n", ContainerKind::eml},
        Bytes{"FromHeaderIsAMessage", "From: a@example.com\n", ContainerKind::eml},
        Bytes{"BlankBeforeColon", "Subject : hello\n", ContainerKind::eml},
        Bytes{"TextWithoutField", "Hello, world\n", ContainerKind::unknown},
        Bytes{"SpaceInName", "Dear John: hello\n", ContainerKind::unknown},
        Bytes{"LeadingBlankLine", "\nFrom: a@example.com\n", ContainerKind::unknown},
        Bytes{"Png", std::string("\x89PNG\r\n\x1a\n", 8), ContainerKind::unknown},
        Bytes{"OutlookDataFile", std::string("!BDN\x0e\x2f\x5e\x1b\x53\x4d\x17", 11), ContainerKind::pst},
        Bytes{"CompoundFile", std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1\0\0", 10), ContainerKind::msg},
        Bytes{"AppleMailMessage", "1234      \nFrom: a@example.com\n", ContainerKind::emlx},
        Bytes{"AppleMailCrLf", "12\r\nReturn-Path: <a@example.com>\r\n", ContainerKind::emlx},
        Bytes{"NumberThenText", "1234\nHello, world\n", ContainerKind::unknown},
        Bytes{"NumberTooLong", "123456789012\nFrom: a@example.com\n", ContainerKind::unknown},
        Bytes{"Empty", "", ContainerKind::empty}),
    [](const ::testing::TestParamInfo<Bytes>& info) { return std::string(info.param.name); });

// Each extension lies about the content: the .eml holds a From line, the .dbx holds a header and
// the file without an extension holds folder bytes.
TEST(DetectContainer, NamesAreIgnoredContentDecides) {
    TempFolder folder;
    EXPECT_EQ(detectcontainer(folder.write("inbox.eml", "From x Mon\nTo: a@b.cd\n\n")).kind,
              ContainerKind::mbox);
    EXPECT_EQ(detectcontainer(folder.write("mail.dbx", "To: a@b.cd\n\n")).kind, ContainerKind::eml);
    EXPECT_EQ(detectcontainer(folder.write("noext", testing::makedbx({}).bytes)).kind, ContainerKind::dbx);
}

// A folder holding only new is already a Maildir, and one .eml among other files makes a folder of
// messages.
TEST(DetectContainer, FoldersAndWhatCannotBeRead) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "md/new");
    EXPECT_EQ(detectcontainer(folder / "md").kind, ContainerKind::maildir);
    std::filesystem::create_directories(folder / "emls");
    folder.write("emls/readme.txt", "not mail\n");
    folder.write("emls/z.eml", "To: a@b.cd\n\n");
    EXPECT_EQ(detectcontainer(folder / "emls").kind, ContainerKind::emlfolder);

    std::filesystem::create_directories(folder / "nothing");
    folder.write("nothing/readme.txt", "not mail\n");
    // A folder without mail fails with an error naming both the folder and Maildir.
    Detection d = detectcontainer(folder / "nothing");
    EXPECT_FALSE(d.ok());
    EXPECT_NE(d.error.find("nothing"), std::string::npos);
    EXPECT_NE(d.error.find("Maildir"), std::string::npos);

    // A missing path gets the unreadable kind, not unknown.
    d = detectcontainer(folder / "missing.mbox");
    EXPECT_FALSE(d.ok());
    EXPECT_EQ(d.kind, ContainerKind::unreadable);
    EXPECT_NE(d.error.find("cannot open"), std::string::npos);
    EXPECT_NE(d.error.find("missing.mbox"), std::string::npos);

    // Bytes of another format get an error listing every accepted format.
    d = detectcontainer(folder.write("picture.png", std::string("\x89PNG\r\n\x1a\n", 8)));
    EXPECT_FALSE(d.ok());
    for (const char* format : {".dbx", "mbox", ".eml", "Maildir"})
        EXPECT_NE(d.error.find(format), std::string::npos) << d.error;

    // Opening must report exactly what detection reported.
    const OpenedSource opened = opensource(folder / "picture.png");
    EXPECT_FALSE(opened.ok());
    EXPECT_EQ(opened.error, d.error);
}

// A FIFO put where a mailbox was found (between the detection and the
// reading) is refused at once: no open waits for a writer that never comes.
TEST(FileBytes, RefusesAFifoAndAFolderWithoutWaiting) {
    TempFolder folder;
    // The folder itself is the first path refused; the FIFO is added only where the system can
    // make one.
    std::vector<std::string> paths = {folder.path()};
    if (!testing::skippedcase("a FIFO", testing::nofifos())) {
        ASSERT_TRUE(testing::makefifo(folder.file("fifo")));
        paths.push_back(folder.file("fifo"));
    }
    for (const std::string& path : paths) {
        std::string why;
        EXPECT_EQ(FileBytes::open(path, why), nullptr) << path;
        EXPECT_EQ(why, "not a regular file") << path;
    }
    std::string why;
    const auto file = FileBytes::open(folder.write("one.eml", "To: a@b.cd\n\n"), why);
    ASSERT_NE(file, nullptr) << why;
    EXPECT_EQ(file->size(), 12);
}

// A folder is a folder of message files when mail lies anywhere the reader
// goes: subfolders too, but not hidden ones and not through links to folders.
TEST(DetectContainer, MailInSubfoldersMakesAFolderOfMessageFiles) {
    // files are created with their parent folders; links are made after them, so targets may
    // already exist.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // path, bytes
        std::vector<std::pair<std::string, std::string>> links;  // link, target
        ContainerKind kind;
    };
    const std::string eml = "To: a@b.cd\n\n";
    // value_or("") then the asserts below make a missing archive fail the test instead of letting
    // the Word cases pass on empty files.
    const std::string word = testing::readbytes(PELLACOT_ARCHIVES "/office/ecole.doc").value_or("");
    const std::string outlook = testing::readbytes(PELLACOT_ARCHIVES "/testMSG.msg").value_or("");
    ASSERT_FALSE(word.empty());
    ASSERT_FALSE(outlook.empty());
    // Two Maildirs side by side make a folder of messages, not one Maildir. Word files alone do
    // not count though they share the compound format, but with an Outlook message beside them
    // they do. The links to "." and ".." must not send the search round in circles.
    const Case cases[] = {
        {"messages only in a subfolder",
         {{"top/readme.txt", "notes\n"}, {"top/Inbox/1.eml", eml}},
         {},
         ContainerKind::emlfolder},
        {"messages three folders down", {{"top/a/b/c/1.eml", eml}}, {}, ContainerKind::emlfolder},
        {"Maildirs side by side",
         {{"top/Inbox/new/1", eml}, {"top/Sent/cur/2", eml}},
         {},
         ContainerKind::emlfolder},
        {"messages only in a hidden subfolder", {{"top/.cache/1.eml", eml}}, {}, ContainerKind::unknown},
        {"messages only behind a link to a folder",
         {{"elsewhere/1.eml", eml}, {"top/readme.txt", "x\n"}},
         {{"top/link", "../elsewhere"}},
         ContainerKind::unknown},
        {"Word files only, which share the .msg file's compound format",
         {{"top/a.doc", word}, {"top/Letters/b.doc", word}},
         {},
         ContainerKind::unknown},
        {"Word files and an Outlook message",
         {{"top/a.doc", word}, {"top/b.msg", outlook}},
         {},
         ContainerKind::emlfolder},
        {"a link back up and no mail",
         {{"top/readme.txt", "notes\n"}},
         {{"top/up", ".."}, {"top/self", "."}},
         ContainerKind::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that need links are skipped where the system cannot make them.
        if (!c.links.empty() && testing::skippedcase(c.name, testing::nosymlinks())) continue;
        TempFolder folder;
        std::filesystem::create_directories(folder / "top");
        for (const auto& [path, bytes] : c.files) {
            std::filesystem::create_directories(std::filesystem::path(folder / path).parent_path());
            folder.write(path, bytes);
        }
        for (const auto& [link, target] : c.links) ASSERT_TRUE(testing::makesymlink(target, folder / link));
        const Detection d = detectcontainer(folder / "top");
        EXPECT_EQ(d.kind, c.kind) << d.error;
        // In these cases detection succeeds exactly when a kind other than unknown is found.
        EXPECT_EQ(d.ok(), c.kind != ContainerKind::unknown) << d.error;
    }
}

// An empty file is a mailbox with no messages, not an error: it opens, and its first pull already
// ends.
TEST(DetectContainer, EmptyFileIsAnEmptyMailbox) {
    TempFolder folder;
    OpenedSource opened = opensource(folder.write("empty", ""));
    ASSERT_TRUE(opened.ok()) << opened.error;
    EXPECT_EQ(opened.kind, ContainerKind::empty);
    EXPECT_EQ(opened.source->next().kind, Pulled::Kind::end);
}

}  // namespace
}  // namespace pellacot::mail
