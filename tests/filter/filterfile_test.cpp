/*
 * Tests for the filter-file format and its on-disk handling. formatfilter must turn an
 * ExcludeFilter into fixed CRLF key=value lines. FilterFileText reads text by key, whatever the
 * case, order or line ends, and interpretfilter turns it back into a filter. writefilterfile and
 * readfilterfile must round-trip through a file, and must refuse bad targets and values that hold
 * line breaks. filterpath builds the file name from a folder and a filter name.
 */
#include "filter/filterfile.hpp"

#include "common/paths.hpp"
#include "common/textfile.hpp"
#include "support/systemfiles.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellacot {
namespace {

using testing::TempFolder;
using namespace std::string_view_literals;

// A default ExcludeFilter formatted: filter items off, doubles and longer on, a limit of "35", and
// every line ending in CR LF.
constexpr std::string_view defaultfilterbytes =
    "dbxfilter=ok\r\nfilteritems=N\r\ndoubles=Y\r\nlonger=Y\r\nlongerthan=35\r\n";

TEST(FilterFormat, TheDefaultFilterIsFiveLines) {
    EXPECT_EQ(formatfilter(ExcludeFilter{}), defaultfilterbytes);
}

TEST(FilterFormat, ItemsFollowNumberedFromOneAndVerbatim) {
    ExcludeFilter filter;
    filter.itemson = true;
    filter.doubleson = false;
    filter.longeron = false;
    filter.longerthan = "";
    // Ten items make the numbering reach two digits, so item10 must follow item9 rather than sort
    // after item1.
    for (int i = 1; i <= 10; ++i) filter.items.push_back("i" + std::to_string(i));
    // An empty item is still written as "item2=". Reading the same text back would stop the list
    // there, as the "an empty item ends the list" case shows.
    filter.items[1] = "";
    filter.items[2] = "a=b";
    filter.items[3] = " Mixed Case ";
    const std::string expected =
        "dbxfilter=ok\r\nfilteritems=Y\r\ndoubles=N\r\nlonger=N\r\nlongerthan=\r\n"
        "item1=i1\r\nitem2=\r\nitem3=a=b\r\nitem4= Mixed Case \r\nitem5=i5\r\nitem6=i6\r\n"
        "item7=i7\r\nitem8=i8\r\nitem9=i9\r\nitem10=i10\r\n";
    EXPECT_EQ(formatfilter(filter), expected);
}

TEST(FilterReading, FilesAreReadByKeyWhateverTheirLayout) {
    struct Case {
        std::string_view name;
        std::string_view bytes;
        bool isfilter;
        ExcludeFilter expected;
    };
    // The expected fields run itemson, doubleson, longeron, longerthan, items. With no keys at
    // all, the empty-file case gives {true, true, false, "", {}}. Only a capital N turns
    // filteritems or doubles off, and only a capital Y turns longer on. Items stop at the first
    // missing or empty number. The byte-0 cases need sv literals so that the view keeps the bytes
    // after the NUL. A text without the exact marker "dbxfilter=ok" is no filter, yet
    // interpretfilter still reads its keys.
    const Case cases[] = {
        {"as written", defaultfilterbytes, true, {false, true, true, "35", {}}},
        {"reordered, capital keys, LF line ends",
         "LONGERTHAN=40\nItem1=a\nDoubles=N\nDBXFILTER=ok\nLonger=Y\nFilterItems=N\nITEM2=b\n",
         true,
         {false, false, true, "40", {"a", "b"}}},
        {"lone CR line ends",
         "dbxfilter=ok\rfilteritems=Y\rdoubles=Y\rlonger=N\rlongerthan=7\ritem1=x\r",
         true,
         {true, true, false, "7", {"x"}}},
        {"small n is not N, missing keys",
         "dbxfilter=ok\r\nfilteritems=n\r\ndoubles=n\r\nlonger=y\r\n",
         true,
         {true, true, false, "", {}}},
        {"items 1, 2 and 4",
         "dbxfilter=ok\r\nitem1=a\r\nitem2=b\r\nitem4=d\r\n",
         true,
         {true, true, false, "", {"a", "b"}}},
        {"an empty item ends the list",
         "dbxfilter=ok\r\nitem1=a\r\nitem2=\r\nitem3=c\r\n",
         true,
         {true, true, false, "", {"a"}}},
        {"values keep '=' and spaces",
         "dbxfilter=ok\r\nitem1=x=y\r\nlongerthan= 35 \r\n",
         true,
         {true, true, false, " 35 ", {"x=y"}}},
        {"the first line of a key counts",
         "dbxfilter=ok\r\nlongerthan=10\r\nLongerThan=20\r\n",
         true,
         {true, true, false, "10", {}}},
        {"a line without '=' carries no key",
         "dbxfilter\r\nlonger\r\ndbxfilter=ok\r\nlonger=Y\r\n",
         true,
         {true, true, true, "", {}}},
        {"a byte 0 ends the text",
         "dbxfilter=ok\r\nlonger=Y\r\nitem1=a\0\r\nitem2=hidden\r\ndoubles=N\r\n"sv,
         true,
         {true, true, true, "", {"a"}}},
        {"marker after a byte 0", "longer=Y\r\n\0dbxfilter=ok\r\n"sv, false, {true, true, true, "", {}}},
        {"marker in capitals", "dbxfilter=OK\r\nfilteritems=N\r\n", false, {false, true, false, "", {}}},
        {"marker with a space", "dbxfilter= ok\r\n", false, {true, true, false, "", {}}},
        {"no marker", "filteritems=N\r\ndoubles=N\r\n", false, {false, false, false, "", {}}},
        {"empty file", "", false, {true, true, false, "", {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FilterFileText text(c.bytes);
        EXPECT_EQ(text.isfilter(), c.isfilter);
        const ExcludeFilter loaded = interpretfilter(text);
        EXPECT_EQ(loaded.itemson, c.expected.itemson);
        EXPECT_EQ(loaded.doubleson, c.expected.doubleson);
        EXPECT_EQ(loaded.longeron, c.expected.longeron);
        EXPECT_EQ(loaded.longerthan, c.expected.longerthan);
        EXPECT_EQ(loaded.items, c.expected.items);
    }
}

// Keys match whole and ignore case. "item" does not match "Item1", and a missing key reads the
// same as an empty value.
TEST(FilterReading, ValueIgnoresKeyCaseAndGivesEmptyForMissingKeys) {
    const FilterFileText text("Item1=First\r\nlongerthan=\r\n");
    EXPECT_EQ(text.value("ITEM1"), "First");
    EXPECT_EQ(text.value("item1"), "First");
    EXPECT_EQ(text.value("longerthan"), "");
    EXPECT_EQ(text.value("item2"), "");
    EXPECT_EQ(text.value("item"), "");
}

class FilterFileTest : public ::testing::Test {
protected:
    // Each test gets its own folder for the files it writes.
    TempFolder folder;
};

TEST_F(FilterFileTest, SavedFiltersReadBackUnchanged) {
    ExcludeFilter full;
    full.itemson = true;
    full.doubleson = false;
    full.longeron = false;
    full.longerthan = "abc";
    // Every item must come back verbatim. This includes values that contain '=' or look like
    // another key ("item2=trick"), a lone "=", edge spaces, mixed case and non-ASCII bytes.
    full.items = {"postmaster@", "a=b=c", " spaced ", "MiXeD", "caf\xc3\xa9", "item2=trick", "=", "last"};
    ExcludeFilter limitonly;
    // The default filter with an empty limit checks that an empty longerthan survives the round
    // trip.
    limitonly.longerthan = "";
    for (const ExcludeFilter& filter : {ExcludeFilter{}, full, limitonly}) {
        SCOPED_TRACE(formatfilter(filter));
        const std::string path = folder.file("f.flt");
        ASSERT_TRUE(writefilterfile(path, filter));
        // The bytes on disk are exactly the formatted text, with nothing added.
        EXPECT_EQ(readwholefile(path).value_or(""), formatfilter(filter));
        const auto text = readfilterfile(path);
        ASSERT_TRUE(text.has_value());
        EXPECT_TRUE(text->isfilter());
        const ExcludeFilter loaded = interpretfilter(*text);
        EXPECT_EQ(loaded.itemson, filter.itemson);
        EXPECT_EQ(loaded.doubleson, filter.doubleson);
        EXPECT_EQ(loaded.longeron, filter.longeron);
        EXPECT_EQ(loaded.longerthan, filter.longerthan);
        EXPECT_EQ(loaded.items, filter.items);
    }
}

TEST_F(FilterFileTest, SavingReplacesALongerFile) {
    const std::string path = folder.file("f.flt");
    // A longer file is written first, so a save that failed to truncate would leave trailing x
    // bytes behind.
    ASSERT_TRUE(writewholefile(path, std::string(1000, 'x')));
    ASSERT_TRUE(writefilterfile(path, ExcludeFilter{}));
    EXPECT_EQ(readwholefile(path).value_or(""), defaultfilterbytes);
}

TEST_F(FilterFileTest, ReportsWriteFailures) {
    // A missing parent folder, a folder and a device all count as failed writes.
    EXPECT_FALSE(writefilterfile(folder.file("missing/f.flt"), ExcludeFilter{}));
    EXPECT_FALSE(writefilterfile(folder.path(), ExcludeFilter{}));
    EXPECT_FALSE(writefilterfile("/dev/null", ExcludeFilter{}));  // a device is no filter file

    // A line break inside a value would turn into other keys on reading.
    ExcludeFilter broken;
    broken.items = {"a", "b\r\nitem1=injected"};
    EXPECT_FALSE(writefilterfile(folder.file("broken.flt"), broken));
    broken.items = {"a"};
    broken.longerthan = "3\n5";
    EXPECT_FALSE(writefilterfile(folder.file("broken.flt"), broken));
    // Both writes were refused, so broken.flt was never created and reading it gives nothing.
    EXPECT_FALSE(readfilterfile(folder.file("broken.flt")).has_value());
}

TEST_F(FilterFileTest, UnreadablePathsGiveNothing) {
    EXPECT_FALSE(readfilterfile(folder.file("none.flt")).has_value());
    EXPECT_FALSE(readfilterfile(folder.file("no/such.flt")).has_value());
    EXPECT_FALSE(readfilterfile(folder.path()).has_value());
    // Only where a zero device exists. It yields bytes endlessly, so the read has to give up
    // rather than grow without end.
    if (const auto zero = testing::zerodevice()) {
        EXPECT_FALSE(readfilterfile(*zero).has_value());  // must not read forever
    }
    // Runs only for an unprivileged process, which cannot read a mode-0 file, and only when
    // nopermissionbits returns empty.
    if (!testing::privileged() && testing::nopermissionbits().empty()) {
        const std::string path = folder.file("locked.flt");
        ASSERT_TRUE(writefilterfile(path, ExcludeFilter{}));
        ASSERT_TRUE(testing::setpermissions(path, 0));
        EXPECT_FALSE(readfilterfile(path).has_value());
    }
}

// An empty file reads successfully, which tells it apart from a missing file, but it carries no
// marker.
TEST_F(FilterFileTest, AnEmptyFileIsReadableButNoFilter) {
    const std::string path = folder.file("empty.flt");
    ASSERT_TRUE(writewholefile(path, ""));
    const auto text = readfilterfile(path);
    ASSERT_TRUE(text.has_value());
    EXPECT_FALSE(text->isfilter());
}

// Nothing is normalised. An empty folder still gives a leading separator, an empty name gives
// ".flt", and a dotted name keeps its dot before ".flt" is added.
TEST(FilterPath, JoinsFolderNameAndExtensionVerbatim) {
    const std::string sep(1, pathseparator);
    EXPECT_EQ(filterpath("/home/me/filters", standardfiltername), "/home/me/filters" + sep + "standard.flt");
    EXPECT_EQ(filterpath("", "MyFilter"), sep + "MyFilter.flt");
    EXPECT_EQ(filterpath("/f", ""), "/f" + sep + ".flt");
    EXPECT_EQ(filterpath("/f", "two.parts"), "/f" + sep + "two.parts.flt");
}

}  // namespace
}  // namespace pellacot
