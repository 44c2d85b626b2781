#include "output/outputfile.hpp"

#include "support/systemfiles.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace pellacot {
namespace {

using testing::exists;
using testing::readbytes;
using testing::TempFolder;
using testing::writebytes;

class OutputFileTest : public ::testing::Test {
protected:
    TempFolder dir;
    const std::string path = dir / "Pellacot_Output.txt";
};

TEST_F(OutputFileTest, CreateWritesTheHeaderOrNothingAndEmptiesAnOldFile) {
    writebytes(path, std::string(10000, 'x'));
    ASSERT_TRUE(createoutputfile(path, true));
    EXPECT_EQ(readbytes(path), "E-mail Address\r\n");

    ASSERT_TRUE(createoutputfile(path, false));
    EXPECT_EQ(readbytes(path), "");

    const std::string fresh = dir / "fresh.csv";
    ASSERT_TRUE(createoutputfile(fresh, true));
    EXPECT_EQ(readbytes(fresh)->size(), 16u);
}

TEST_F(OutputFileTest, EveryAddressIsFollowedByTheSeparator) {
    struct Case {
        bool header;
        std::string separator;
        std::string expected;
    } const cases[] = {
        {true, "\r\n", "E-mail Address\r\nfirst@a.b\r\nsecond@c.d\r\n"},
        {false, ",", "first@a.b,second@c.d,"},
        {false, "", "first@a.bsecond@c.d"},
        {true, "\r", "E-mail Address\r\nfirst@a.b\rsecond@c.d\r"},
        {false, std::string("\0\xff", 2), std::string("first@a.b\0\xffsecond@c.d\0\xff", 23)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.separator));
        ASSERT_TRUE(createoutputfile(path, c.header));
        ASSERT_TRUE(appendaddress(path, "first@a.b", c.separator));
        ASSERT_TRUE(appendaddress(path, "second@c.d", c.separator));
        EXPECT_EQ(readbytes(path), c.expected);
    }
}

TEST_F(OutputFileTest, AppendWritesTheAddressAsHandedOver) {
    ASSERT_TRUE(createoutputfile(path, false));
    ASSERT_TRUE(appendaddress(path, "Moved.In@Example.COM", "\r\n"));
    EXPECT_EQ(readbytes(path), "Moved.In@Example.COM\r\n");
}

TEST_F(OutputFileTest, RewriteSortedHasNoHeaderAndCrLfAfterEachEntry) {
    writebytes(path, "E-mail Address\r\nb@x.y,a@x.y,");
    ASSERT_TRUE(rewritesorted(path, {"a@x.y", "b@x.y"}));
    EXPECT_EQ(readbytes(path), "a@x.y\r\nb@x.y\r\n");

    // A later append comes after the last CR LF, with the run's separator.
    ASSERT_TRUE(appendaddress(path, "c@x.y", ","));
    EXPECT_EQ(readbytes(path), "a@x.y\r\nb@x.y\r\nc@x.y,");

    ASSERT_TRUE(rewritesorted(path, {}));
    EXPECT_EQ(readbytes(path), "");
}

// A file that a spreadsheet opens (".csv", any case) holds an address that
// would run as a formula as text, in every write to it: Add anyway appends
// one, Sort rewrites them all. An address the byte scan can give (letters,
// digits, '.', '_', '-', '@') is never changed, nor is any other file.
TEST_F(OutputFileTest, ASpreadsheetFileHoldsFormulaAddressesAsText) {
    struct Case {
        std::string address;
        bool astext;  // in a ".csv" file
    } const cases[] = {
        {"=1+1@example.com", true}, {"+1@example.org", true},     {"-x|y@example.org", true},
        {"@a@example.org", true},   {"-abc@x.org", false},        {"--1@x.org", false},
        {"a=b@example.org", false}, {"plain@example.org", false},
    };
    for (const std::string name : {"out.csv", "OUT.Csv", "out.txt", "csv", "out.csv.txt"}) {
        const bool spreadsheet = name == "out.csv" || name == "OUT.Csv";
        EXPECT_EQ(opensinspreadsheet(name), spreadsheet) << name;
        const std::string file = dir / name;
        std::string appended, sorted;
        std::vector<std::string> entries;
        ASSERT_TRUE(createoutputfile(file, false));
        for (const Case& c : cases) {
            SCOPED_TRACE(name + " " + c.address);
            const std::string entry = spreadsheet && c.astext ? "'" + c.address : c.address;
            EXPECT_EQ(needsapostrophe(c.address), c.astext);
            EXPECT_EQ(outputentry(file, c.address), entry);
            ASSERT_TRUE(appendaddress(file, c.address, ","));
            appended += entry + ",";
            sorted += entry + "\r\n";
            entries.push_back(c.address);
        }
        EXPECT_EQ(readbytes(file), appended) << name;
        ASSERT_TRUE(rewritesorted(file, entries));
        EXPECT_EQ(readbytes(file), sorted) << name;
    }
}

// Every list of one address a line is made by one writer; the forms differ
// by design: the output file keeps the address as found and the separator
// the user chose (CR LF by default), the lines export is for Unix tools:
// valid UTF-8, no control character that could split a line, LF.
TEST(AddressLines, EachFormKeepsItsBytes) {
    const std::string_view weird("Ren\xe9\x01\t=x@y.z", 12);
    const struct Case {
        const char* name;
        AddressLines lines;
        std::string_view address;
        std::string bytes;
    } cases[] = {
        {"txt", AddressLines::outputfile("out.txt", "\r\n"), "a@b.cd", "a@b.cd\r\n"},
        {"txt keeps any byte", AddressLines::outputfile("out.txt", "\r\n"), weird,
         std::string(weird) + "\r\n"},
        {"txt with a comma", AddressLines::outputfile("out.txt", ","), "=1@b.cd", "=1@b.cd,"},
        {"csv as text", AddressLines::outputfile("out.CSV", "\r\n"), "=1@b.cd", "'=1@b.cd\r\n"},
        {"csv leaves the byte scan's", AddressLines::outputfile("out.csv", "\r\n"), "-a@b.cd", "-a@b.cd\r\n"},
        {"nul", AddressLines(AddressLines::Entry::asfound, std::string(1, '\0')), "=1@b.cd",
         std::string("=1@b.cd\0", 8)},
        {"lines", AddressLines::unixlines(), "a@b.cd", "a@b.cd\n"},
        {"lines visible", AddressLines::unixlines(), weird, "Ren\u00e9\u2401\t=x@y.z\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "before;";
        c.lines.add(c.address, out);
        EXPECT_EQ(out, "before;" + c.bytes);
    }
}

TEST_F(OutputFileTest, AppendToAFullDiskFails) {
    const auto full = testing::fulldevice();
    if (!full) GTEST_SKIP() << testing::nodevices();
    EXPECT_FALSE(appendaddress(*full, "a@b.c", "\r\n"));
    EXPECT_FALSE(appendaddress(*full, "a@b.c", ""));
    EXPECT_FALSE(createoutputfile(*full, true));
    EXPECT_FALSE(rewritesorted(*full, {"a@b.c"}));
}

TEST_F(OutputFileTest, AppendNeverCreatesAMissingFile) {
    EXPECT_FALSE(appendaddress(path, "a@b.c", "\r\n"));
    EXPECT_FALSE(exists(path));

    // A file deleted between two appends is not brought back either.
    ASSERT_TRUE(createoutputfile(path, true));
    ASSERT_TRUE(appendaddress(path, "a@b.c", "\r\n"));
    std::filesystem::remove(path);
    EXPECT_FALSE(appendaddress(path, "d@e.f", "\r\n"));
    EXPECT_FALSE(exists(path));
}

TEST_F(OutputFileTest, AMissingFolderOrAFolderPathCannotBeWritten) {
    const std::string missing = dir / "no/such/folder/out.txt";
    EXPECT_FALSE(createoutputfile(missing, true));
    EXPECT_FALSE(createoutputfile(missing, false));
    EXPECT_FALSE(rewritesorted(missing, {"a@b.c"}));
    EXPECT_FALSE(appendaddress(missing, "a@b.c", "\r\n"));
    EXPECT_FALSE(exists(dir / "no"));

    EXPECT_FALSE(createoutputfile(dir.path(), false));
    EXPECT_FALSE(appendaddress(dir.path(), "a@b.c", "\r\n"));
}

TEST_F(OutputFileTest, AReadOnlyFolderCannotBeWritten) {
    if (testing::privileged()) GTEST_SKIP() << "root ignores permission bits";
    if (const std::string why = testing::nopermissionbits(); !why.empty()) GTEST_SKIP() << why;
    const std::string folder = dir / "readonly";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(createoutputfile(folder + "/out.txt", true));
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace pellacot
