/*
 * Checks the INI-style profile layer. readprofilestring looks up a key inside a named section and
 * returns the caller's fallback when nothing is stored there. writeprofilestring and
 * writeprofilestrings edit one file in place and keep every other line. Each test owns a fresh
 * TempFolder and the fixture's test.ini inside it. The fixture fills that file raw through put, so
 * line ends, stray bytes and byte zeros reach the reader exactly as given. Write tests compare the
 * whole file text after each call, so any change to line ends, key spelling or placement shows up
 * as a mismatch.
 */
#include "settings/profile.hpp"

#include "common/textfile.hpp"
#include "platform/files.hpp"
#include "support/systemfiles.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>

namespace pellacot {
namespace {

using testing::TempFolder;
using namespace std::string_view_literals;

// Gives a marker instead of an empty string when the file cannot be read, so a failed read never
// equals an expected empty file.
std::string contents(const std::string& path) { return readwholefile(path).value_or("<unreadable>"); }

class ProfileTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Built from folder, so it must stay declared after it; the file does not exist until put or a
    // write creates it.
    std::string ini = folder.file("test.ini");

    // An ASSERT inside a void helper only returns from the helper, so a failed put does not stop
    // the test that called it.
    void put(std::string_view bytes) { ASSERT_TRUE(writewholefile(ini, bytes)); }
};

TEST_F(ProfileTest, ReadsBySectionAndKeyWithFallback) {
    // The file mixes traps: a key before any section, padded key and value, a line without '=', a
    // value holding '=', quoted and half-quoted values, and a second section whose name differs
    // from the first only in letter case.
    put("stray=before any section\r\n"
        "[Locations]\r\n"
        "Dbx=/mail/in box\r\n"
        "  Filter  =  /filters  \r\n"
        "Empty=\r\n"
        "no value here\r\n"
        "eq=a=b\r\n"
        "[ Output kind ]\r\n"
        "TXT=0\r\n"
        "quoted=\" padded \"\r\n"
        "single='x'\r\n"
        "halfquote=\"open\r\n"
        "[locations]\r\n"
        "Output=from a second section\r\n");
    struct Case {
        std::string_view section, key, expected;
    };
    // Every lookup passes FB as the fallback, so an expected FB means nothing was found, while an
    // expected empty string means the key was found holding nothing; Output, for example, sits
    // only in the second [locations] and so gives FB.
    const Case cases[] = {
        {"Locations", "Dbx", "/mail/in box"},
        {"LOCATIONS", "dBX", "/mail/in box"},  // names ignore letter case
        {"Locations", "Filter", "/filters"},   // spaces around key and value dropped
        {"Locations", "Empty", ""},            // present but empty: not the fallback
        {"Locations", "Missing", "FB"},
        {"Locations", "no value here", "FB"},  // a line without '=' holds nothing
        {"Locations", "eq", "a=b"},            // the value starts after the first '='
        {"Locations", "Txt", "FB"},            // a key of another section
        {"Locations", "Output", "FB"},         // only the first section of a name counts
        {"Locations", "stray", "FB"},          // lines before the first section are no values
        {"Output kind", "txt", "0"},
        {"output KIND", "quoted", " padded "},
        {"Output kind", "single", "x"},
        {"Output kind", "halfquote", "\"open"},
        {"Nowhere", "Dbx", "FB"},
    };
    for (const Case& c : cases) {
        // All cases share one EXPECT line, so the trace names the section and key that failed.
        SCOPED_TRACE(std::string(c.section) + " / " + std::string(c.key));
        EXPECT_EQ(readprofilestring(ini, c.section, c.key, "FB"), c.expected);
    }
}

TEST_F(ProfileTest, AcceptsEveryLineEnd) {
    // The same five lines, including a blank one, are rebuilt with each line end; with CR alone
    // the text is one line unless the reader splits on CR too.
    for (std::string_view end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(end == "\r\n" ? "CR LF" : end == "\n" ? "LF" : "CR");
        std::string text;
        for (std::string_view line : {"[A]", "one=1", "", "[B]", "two=2"})
            text += std::string(line) + std::string(end);
        put(text);
        EXPECT_EQ(readprofilestring(ini, "A", "one", "FB"), "1");
        EXPECT_EQ(readprofilestring(ini, "B", "two", "FB"), "2");
        // A key of B asked under A must miss, showing the section change is seen with every kind
        // of line end.
        EXPECT_EQ(readprofilestring(ini, "A", "two", "FB"), "FB");
    }
}

TEST_F(ProfileTest, MissingOrOddFilesGiveTheFallback) {
    EXPECT_EQ(readprofilestring(folder.file("none.ini"), "A", "k", "FB"), "FB");
    EXPECT_EQ(readprofilestring(folder.file("no/such/folder.ini"), "A", "k", "FB"), "FB");
    // The folder path exists but cannot be read as a file, and must still give the fallback.
    EXPECT_EQ(readprofilestring(folder.path(), "A", "k", "FB"), "FB");
    // A device that never ends must not be read forever.
    if (const auto zero = testing::zerodevice()) {
        EXPECT_EQ(readprofilestring(*zero, "A", "k", "FB"), "FB");
    }
    // An empty file holds no key, so the fallback comes back as given, whether it is empty or not.
    put("");
    EXPECT_EQ(readprofilestring(ini, "A", "k", ""), "");
    EXPECT_EQ(readprofilestring(ini, "A", "k", "FB"), "FB");
}

TEST_F(ProfileTest, LongValuesAreCutTo2047Characters) {
    const std::string longvalue(3000, 'v');
    put("[A]\r\nk=" + longvalue + "\r\n");
    // 3000 characters in, maxprofilevalue (2047) out: the 953 beyond the limit are dropped, not
    // the whole value.
    EXPECT_EQ(readprofilestring(ini, "A", "k", ""), std::string(maxprofilevalue, 'v'));
    EXPECT_EQ(maxprofilevalue, 2047u);
}

TEST_F(ProfileTest, WritesIntoExistingFilesKeepingEverythingElse) {
    struct Case {
        std::string_view name, before, section, key, value, after;
    };
    // In the in-place case the padded line "  FILTER = /old " becomes "FILTER=/new": the key keeps
    // its spelling, the padding goes, and Filter under [Other] stays untouched.
    const Case cases[] = {
        {"new file", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"new section at the end, line ends made CR LF", "[A]\nx=1\n", "B", "k", "v",
         "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        {"value replaced in place, spelling of the key kept",
         "; note\r\n[Locations]\r\nDbx=/a\r\n  FILTER = /old \r\nOutput=/o\r\n[Other]\r\nFilter=keep\r\n",
         "locations", "Filter", "/new",
         "; note\r\n[Locations]\r\nDbx=/a\r\nFILTER=/new\r\nOutput=/o\r\n[Other]\r\nFilter=keep\r\n"},
        {"new key after the last key of its section, before blank lines", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n",
         "A", "z", "3", "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        {"new key in an empty section", "[A]\r\n[B]\r\n", "a", "k", "v", "[A]\r\nk=v\r\n[B]\r\n"},
        {"only the first of two keys is replaced", "[A]\r\nk=1\r\nk=2\r\n", "A", "K", "9",
         "[A]\r\nk=9\r\nk=2\r\n"},
        {"empty value", "[A]\r\nk=1\r\n", "A", "k", "", "[A]\r\nk=\r\n"},
        {"value that reads back only when quoted", "[A]\r\n", "A", "k", " v", "[A]\r\nk=\" v\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file first keeps the cases apart; when before is empty nothing is put, so
        // the first case creates the file.
        std::remove(ini.c_str());
        if (!c.before.empty()) put(c.before);
        ASSERT_TRUE(writeprofilestring(ini, c.section, c.key, c.value));
        EXPECT_EQ(contents(ini), c.after);
        // Reading back ties writer to reader, so the quoting given to " v" must be undone exactly.
        EXPECT_EQ(readprofilestring(ini, c.section, c.key, "FB"), c.value);
    }
}

TEST_F(ProfileTest, EveryOneLineValueReadsBackAsWritten) {
    // The values look like syntax: outer blanks and tabs, quotes of either kind, a lone quote,
    // '=', ';', a section header, and the longest value that can be kept, 2047 characters.
    const std::string values[] = {
        "",   " lead", "trail ", "\t tabbed\t",     "\"quoted\"", "'single'",
        "\"", "a=b=",  "x;y",    "[not a section]", "\"mixed'",   std::string(2047, 'z')};
    for (const std::string& value : values) {
        SCOPED_TRACE("[" + value.substr(0, 20) + "]");
        ASSERT_TRUE(writeprofilestring(ini, "S", "k", value));
        // A second key written after each value shows that the rewritten k line leaves its
        // neighbour readable.
        ASSERT_TRUE(writeprofilestring(ini, "S", "other", "o"));
        EXPECT_EQ(readprofilestring(ini, "S", "k", "FB"), value);
        EXPECT_EQ(readprofilestring(ini, "S", "other", "FB"), "o");
    }
}

TEST_F(ProfileTest, RefusesWhatOneLineCannotHold) {
    put("[A]\r\nk=1\r\n");
    struct Case {
        std::string_view section, key, value;
    };
    // Refused: CR or LF anywhere, '=' or '[' in a key, ']' in a section, empty names, names with
    // outer blanks, and byte zeros inside names; the sv literals keep the embedded zero in the
    // view's length.
    const Case cases[] = {
        {"A", "k", "two\nlines"}, {"A", "k", "cr\rhere"}, {"A", "k=x", "v"},   {"A", "[k", "v"},
        {"A]", "k", "v"},         {"", "k", "v"},         {"A", "", "v"},      {" A", "k", "v"},
        {"A", "k ", "v"},         {"A", "k\0"sv, "v"},    {"A\0"sv, "k", "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + std::string(c.key));
        EXPECT_FALSE(writeprofilestring(ini, c.section, c.key, c.value));
        // Each refusal must leave the file byte for byte as put wrote it.
        EXPECT_EQ(contents(ini), "[A]\r\nk=1\r\n");
    }
}

TEST_F(ProfileTest, AByteZeroEndsAValue) {
    // A value is cut at its byte zero before blanks are trimmed and quotes removed: "  /x  \0 y"
    // gives /x, and "\"q\"\0" gives q.
    put("[A]\r\n"
        "k=/mail\0junk\r\n"sv
        "empty=\0junk\r\n"sv
        "spaced=  /x  \0 y\r\n"sv
        "quoted=\"q\"\0\r\n"sv
        "next=2\r\n");
    EXPECT_EQ(readprofilestring(ini, "A", "k", "FB"), "/mail");
    EXPECT_EQ(readprofilestring(ini, "A", "empty", "FB"), "");
    EXPECT_EQ(readprofilestring(ini, "A", "spaced", "FB"), "/x");
    EXPECT_EQ(readprofilestring(ini, "A", "quoted", "FB"), "q");
    EXPECT_EQ(readprofilestring(ini, "A", "next", "FB"), "2");

    // Written, the value ends there too; the other lines keep their bytes.
    ASSERT_TRUE(writeprofilestring(ini, "A", "k", "/new\0rest"sv));
    // Only the k line is rewritten; the zero bytes on the other lines survive, so lines that do
    // not change keep their bytes.
    EXPECT_EQ(contents(ini),
              "[A]\r\nk=/new\r\nempty=\0junk\r\nspaced=  /x  \0 y\r\nquoted=\"q\"\0\r\nnext=2\r\n"sv);
    // A value that is only a byte zero is stored and read back as empty.
    ASSERT_TRUE(writeprofilestring(ini, "B", "k", "\0"sv));
    EXPECT_EQ(readprofilestring(ini, "B", "k", "FB"), "");
}

TEST_F(ProfileTest, SeveralValuesGoInOneWriteThatStopsAtTheFirstUnstorableOne) {
    put("; mine\r\n[A]\r\nk=1\r\n");
    const std::vector<ProfileEntry> all = {{"A", "k", "2"}, {"B", "x", "y"}, {"A", "z", "3"}};
    // The count of stored entries is 3: k is replaced, z goes after k in A, and B is appended as a
    // new section.
    EXPECT_EQ(writeprofilestrings(ini, all), 3u);
    EXPECT_EQ(contents(ini), "; mine\r\n[A]\r\nk=2\r\nz=3\r\n[B]\r\nx=y\r\n");

    const std::vector<ProfileEntry> broken = {{"A", "k", "4"}, {"B", "x", "two\nlines"}, {"A", "z", "5"}};
    // The second entry fails, so the count is 1: k became 4, but z keeps 3 because entries after
    // the failure are not applied.
    EXPECT_EQ(writeprofilestrings(ini, broken), 1u);
    EXPECT_EQ(contents(ini), "; mine\r\n[A]\r\nk=4\r\nz=3\r\n[B]\r\nx=y\r\n");

    const std::vector<ProfileEntry> first = {{"A", "k\n", "6"}, {"A", "z", "7"}};
    // A failing first entry gives 0 and changes nothing; a path in a missing folder also gives 0.
    EXPECT_EQ(writeprofilestrings(ini, first), 0u);
    EXPECT_EQ(contents(ini), "; mine\r\n[A]\r\nk=4\r\nz=3\r\n[B]\r\nx=y\r\n");
    EXPECT_EQ(writeprofilestrings(folder.file("none/test.ini"), all), 0u);
}

TEST_F(ProfileTest, ReportsWriteFailures) {
    EXPECT_FALSE(writeprofilestring(folder.file("missing/test.ini"), "A", "k", "v"));
    EXPECT_FALSE(writeprofilestring(folder.path(), "A", "k", "v"));  // a folder, not a file
    // A device is no settings file, even one that takes every write.
    EXPECT_FALSE(writeprofilestring(testing::nulldevice(), "A", "k", "v"));
}

TEST_F(ProfileTest, ReportsWriteFailuresOfPermissions) {
    if (testing::privileged()) GTEST_SKIP() << "root ignores permission bits";
    if (const std::string why = testing::nopermissionbits(); !why.empty()) GTEST_SKIP() << why;
    const std::string readonly = folder.file("readonly");
    // Mode 0500 lets the folder be listed but not written into, so no new file can be made in it.
    ASSERT_TRUE(platform::makefolder(readonly, 0500));
    EXPECT_FALSE(writeprofilestring(readonly + "/test.ini", "A", "k", "v"));

    // A file that cannot be read is not overwritten: its other values would be lost.
    put("[A]\r\nkeep=1\r\n");
    // Mode 0200 is write-only: the writer cannot read the other values it must keep, so it refuses
    // rather than replace the file.
    ASSERT_TRUE(testing::setpermissions(ini, 0200));
    EXPECT_FALSE(writeprofilestring(ini, "A", "k", "v"));
    // The mode is restored before contents reads the file, or the check would see the unreadable
    // marker.
    ASSERT_TRUE(testing::setpermissions(ini, 0600));
    EXPECT_EQ(contents(ini), "[A]\r\nkeep=1\r\n");

    // Mode 0400 can be read but not written, so the write still fails.
    ASSERT_TRUE(testing::setpermissions(ini, 0400));
    EXPECT_FALSE(writeprofilestring(ini, "A", "k", "v"));
}

}  // namespace
}  // namespace pellacot
