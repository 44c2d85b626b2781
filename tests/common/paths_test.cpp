/*
 * Tests the path helpers: splitting a path into folder, name and extension, joining paths and
 * trimming separators. It also tests the kinds and sizes the file system reports for files,
 * folders and missing paths. Cases are written with '/' and, where the separator matters, turned
 * into pathseparator, so one table serves each system. SizesTest gives each size test a fresh
 * TempFolder that it fills itself.
 */
#include "common/paths.hpp"

#include "support/systemfiles.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace pellacot {
namespace {

using testing::TempFolder;
using testing::writebytes;

// basename takes the text after the last separator and drops everything from that name's last dot
// on. So "my.project.flt" gives "my.project", ".flt" gives the empty name, and a name ending in a
// dot loses only the dot.
TEST(Basename, DropsTheFolderAndTheLastExtension) {
    struct Case {
        std::string path;
        std::string expected;
    } const cases[] = {
        {"/Filters/my.project.flt", "my.project"},
        {"/Filters/.flt", ""},
        {"/Filters/readme", "readme"},
        {"/Filters/standard.flt", "standard"},
        {"standard.flt", "standard"},
        {"/Fil.ters/readme", "readme"},  // a dot in the folder does not count
        {"/Filters/name.", "name"},
        {"/Filters/", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(basename(c.path), c.expected);
    }
}

// folderpart keeps the trailing separator and filenamepart takes the rest. extensionof keeps the
// dot and the case, and is empty when the name itself has no dot, even if a folder does.
TEST(PathParts, SplitAtTheLastSeparator) {
    EXPECT_EQ(filenamepart("/a/b.c/name.txt"), "name.txt");
    EXPECT_EQ(folderpart("/a/b.c/name.txt"), "/a/b.c/");
    EXPECT_EQ(folderpart("name.txt"), "");
    EXPECT_EQ(extensionof("/a/b.c/name"), "");
    EXPECT_EQ(extensionof("/a/out.CSV"), ".CSV");
    // An output folder of "/" is held as the empty text, so joining gives "/name"
    // (with the system's own separator: "\\name" on Windows).
    EXPECT_EQ(joinpath("", "autoremove.tmp"), pathseparator + std::string("autoremove.tmp"));
    EXPECT_EQ(joinpath("/tmp/x", "autoremove.tmp"),
              "/tmp/x" + std::string(1, pathseparator) + "autoremove.tmp");
    EXPECT_EQ(joinpath("/", "pellacot.ini"), "/pellacot.ini");
}

TEST(StripTrailingBackslash, RemovesOneTrailingSeparatorAtMost) {
    struct Case {
        std::string path;
        std::string expected;
    } const cases[] = {
        {"/a/b//", "/a/b/"}, {"/a/b/", "/a/b"}, {"/a/b", "/a/b"}, {"/", ""}, {"", ""},
    };
    // Written with '/', tried with the system's separator.
    const auto native = [](std::string path) {
        std::replace(path.begin(), path.end(), '/', pathseparator);
        return path;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = native(c.path);
        // At most one separator goes per call: "/a/b//" keeps one, and "/" becomes the empty text
        // that joinpath treats as the root.
        striptrailingbackslash(path);
        EXPECT_EQ(path, native(c.expected));
    }
}

class SizesTest : public ::testing::Test {
protected:
    TempFolder dir;
};

// pathkind reports missing both for the empty path and for a path below a missing folder.
// fileexists is true only for a file, not for a folder.
TEST_F(SizesTest, PathKindTellsFoldersFilesAndMissingPaths) {
    writebytes(dir / "file", "x");
    EXPECT_EQ(pathkind(dir.path()), PathKind::folder);
    EXPECT_EQ(pathkind(dir / "file"), PathKind::file);
    EXPECT_EQ(pathkind(dir / "missing"), PathKind::missing);
    EXPECT_EQ(pathkind(dir / "missing/deeper"), PathKind::missing);
    EXPECT_EQ(pathkind(""), PathKind::missing);
    EXPECT_TRUE(fileexists(dir / "file"));
    EXPECT_FALSE(fileexists(dir.path()));
}

// An empty file, a missing path and a folder all give zero, so a size of zero alone does not tell
// them apart.
TEST_F(SizesTest, FileSizeIsTheByteCountOrZero) {
    writebytes(dir / "five", "12345");
    writebytes(dir / "empty", "");
    EXPECT_EQ(filesize(dir / "five"), 5);
    EXPECT_EQ(filesize(dir / "empty"), 0);
    EXPECT_EQ(filesize(dir / "missing"), 0);
    EXPECT_EQ(filesize(dir.path()), 0);
}

TEST_F(SizesTest, SizesBeyondTwoGigabytesAreNotTruncated) {
    // A sparse file takes no disk space but reports its full length.
    const std::string big = dir / "big.dbx";
    writebytes(big, "");
    // 3 × 1024³ + 7 = 3221225479 bytes, above the 2147483647 that a signed 32-bit count holds. Any
    // narrowing in filesize, pathsize or foldersize would show as a wrong number.
    constexpr std::int64_t size = 3LL * 1024 * 1024 * 1024 + 7;
    std::filesystem::resize_file(big, static_cast<std::uintmax_t>(size));
    EXPECT_EQ(filesize(big), size);
    EXPECT_EQ(pathsize(big), size);
    // big.dbx is the folder's only file, so the folder's size equals the file's size.
    EXPECT_EQ(foldersize(dir.path()), size);
}

TEST_F(SizesTest, FolderSizeCountsEveryFileBelowTheFolder) {
    std::filesystem::create_directories(dir / "empty");
    EXPECT_EQ(foldersize(dir / "empty"), 0);

    std::filesystem::create_directories(dir / "tree/a/b");
    std::filesystem::create_directories(dir / "tree/c");
    writebytes(dir / "tree/top", "123");
    writebytes(dir / "tree/a/one", "12345");
    writebytes(dir / "tree/a/b/two", "1234567");
    writebytes(dir / "tree/c/.hidden", "12");
    // 3 + 5 + 7 + 2 = 17: files in every sub-folder count, a name starting with a dot counts too,
    // and a trailing separator on the folder gives the same total.
    EXPECT_EQ(foldersize(dir / "tree"), 3 + 5 + 7 + 2);
    EXPECT_EQ(foldersize(dir / "tree/"), 3 + 5 + 7 + 2);
    EXPECT_EQ(foldersize(dir / "tree/a"), 5 + 7);
    EXPECT_EQ(foldersize(dir / "missing"), 0);

    // For a folder, pathsize gives the folder's total; for a file, it gives the file's size, as
    // the checks further down show.
    EXPECT_EQ(pathsize(dir / "tree"), 17);

    // A link back up the tree must not send the count round in circles.
    if (const std::string why = testing::nosymlinks(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(testing::makesymlink("..", dir / "tree/a/up"));
    const auto withlink = foldersize(dir / "tree");
    // The upper bound holds only if the walk does not follow "up" into dir, which would count tree
    // again or never end.
    EXPECT_GE(withlink, 17);
    EXPECT_LE(withlink, 17 + 2);  // at most the link's own size
    EXPECT_EQ(pathsize(dir / "tree/a/one"), 5);
    EXPECT_EQ(pathsize(dir / "missing"), 0);
}

}  // namespace
}  // namespace pellacot
