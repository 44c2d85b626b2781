#include "common/textfile.hpp"

#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellacot {
namespace {

using testing::readbytes;
using testing::TempFolder;
using testing::writebytes;
using Lines = std::vector<std::string>;

TEST(SplitLines, AcceptsEveryLineEnd) {
    struct Case {
        std::string text;
        Lines expected;
    } const cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF then CR is two line ends
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"\n", {""}},
        {"\r", {""}},
        {"mixed\rends\nhere\r\n", {"mixed", "ends", "here"}},
        {" a = b \r\n", {" a = b "}},
        {std::string("x\0y\r\n", 5), {std::string("x\0y", 3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        EXPECT_EQ(splitlines(c.text), c.expected);
    }
}

TEST(JoinLines, EndsEveryLineWithCrLfAndReadsBack) {
    EXPECT_EQ(joinlines({}), "");
    EXPECT_EQ(joinlines({""}), "\r\n");
    const Lines lines = {"a", "", "b c"};
    EXPECT_EQ(joinlines(lines), "a\r\n\r\nb c\r\n");
    EXPECT_EQ(splitlines(joinlines(lines)), lines);
}

TEST(TextFile, WritesAndAppendsExactBytes) {
    TempFolder dir;
    const std::string path = dir / "f.txt";
    const std::string bytes("one\r\ntwo\0\xff", 10);
    ASSERT_TRUE(writewholefile(path, bytes));
    EXPECT_EQ(readbytes(path), bytes);
    ASSERT_TRUE(appendtofile(path, "\n3"));
    EXPECT_EQ(readwholefile(path), bytes + "\n3");
    ASSERT_TRUE(writewholefile(path, "x"));  // rewrites, not appends
    EXPECT_EQ(readbytes(path), "x");
}

TEST(TextFile, ReportsEveryFailure) {
    TempFolder dir;
    EXPECT_EQ(readwholefile(dir / "missing"), std::nullopt);
    EXPECT_FALSE(writewholefile(dir / "missing/f.txt", "x"));
    EXPECT_FALSE(writewholefile(dir.path(), "x"));
    EXPECT_FALSE(writewholefile("/dev/full", "x"));
    EXPECT_FALSE(appendtofile("/dev/full", "x"));

    EXPECT_FALSE(appendtofile(dir / "missing.txt", "x"));
    EXPECT_FALSE(testing::exists(dir / "missing.txt")) << "appending must never create the file";
}

}  // namespace
}  // namespace pellacot
