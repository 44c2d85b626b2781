/*
 * Tests the whole-file text helpers. splitlines and joinlines turn text into lines and back with
 * CRLF. writewholefile, appendtofile and readwholefile move exact bytes and report failure as
 * false or nullopt. replacefile swaps a file's bytes in one step while keeping its mode and any
 * symbolic links. FileReplacement builds a new file piece by piece and puts it at the path only on
 * commit. The checks compare bytes with readbytes and list folders with namesin, to catch
 * temporary files left behind.
 */
#include "common/textfile.hpp"

#include "platform/files.hpp"
#include "support/systemfiles.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace pellacot {
namespace {

using testing::namesin;
using testing::readbytes;
using testing::TempFolder;
using testing::writebytes;
using Lines = std::vector<std::string>;

// A line end is CR LF, a lone CR or a lone LF. A final line end adds no empty line, so "\r\n"
// gives a single empty line. A NUL byte stays inside its line.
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
    // joinlines ends every line, the last included, with CRLF, so splitting its output gives back
    // the same lines.
    EXPECT_EQ(joinlines({}), "");
    EXPECT_EQ(joinlines({""}), "\r\n");
    const Lines lines = {"a", "", "b c"};
    EXPECT_EQ(joinlines(lines), "a\r\n\r\nb c\r\n");
    EXPECT_EQ(splitlines(joinlines(lines)), lines);
}

TEST(TextFile, WritesAndAppendsExactBytes) {
    TempFolder dir;
    const std::string path = dir / "f.txt";
    // The 10 bytes include CR LF, a NUL and a byte above 127. Any text-mode translation, or any
    // handling that stops at a NUL, would change what is read back.
    const std::string bytes("one\r\ntwo\0\xff", 10);
    ASSERT_TRUE(writewholefile(path, bytes));
    EXPECT_EQ(readbytes(path), bytes);
    ASSERT_TRUE(appendtofile(path, "\n3"));
    EXPECT_EQ(readwholefile(path), bytes + "\n3");
    // writewholefile truncates: after it writes "x", the 12 bytes that were there before are gone.
    ASSERT_TRUE(writewholefile(path, "x"));  // rewrites, not appends
    EXPECT_EQ(readbytes(path), "x");
}

TEST(TextFile, ReportsEveryFailure) {
    TempFolder dir;
    EXPECT_EQ(readwholefile(dir / "missing"), std::nullopt);
    EXPECT_FALSE(writewholefile(dir / "missing/f.txt", "x"));
    // A folder's path is refused rather than written into or replaced.
    EXPECT_FALSE(writewholefile(dir.path(), "x"));
    // Devices are refused, also one that takes every byte and keeps none.
    std::vector<std::string> devices = {testing::nulldevice()};
    if (const auto full = testing::fulldevice()) devices.push_back(*full);
    for (const std::string& device : devices) {
        EXPECT_FALSE(writewholefile(device, "x")) << device;
        EXPECT_FALSE(appendtofile(device, "x")) << device;
        EXPECT_FALSE(replacefile(device, "x")) << device;
    }

    // appendtofile needs a file that already exists: here it returns false and leaves no file
    // behind.
    EXPECT_FALSE(appendtofile(dir / "missing.txt", "x"));
    EXPECT_FALSE(testing::exists(dir / "missing.txt")) << "appending must never create the file";
}

// modeof gives the permission bits as a plain number, so checks can compare with literals such as
// 0644.
std::uint32_t modeof(const std::string& path) { return testing::permissionsof(path); }

TEST(ReplaceFile, GivesExactlyTheNewBytesWithTheOldModeAndNothingElse) {
    if (const std::string why = testing::nopermissionbits(); !why.empty()) GTEST_SKIP() << why;
    TempFolder dir;
    const std::string path = dir / "pellacot.ini";

    // The umask is set to 022 only around the first replacement and put back afterwards. This
    // makes the new file's mode 0666 & ~022 = 0644, whatever umask the run started with.
    const std::uint32_t umaskbefore = testing::setumask(022);
    ASSERT_TRUE(replacefile(path, "first\r\n"));
    EXPECT_EQ(modeof(path), 0644u) << "a new file gets 0666 less the umask";
    testing::setumask(umaskbefore);

    struct Case {
        std::uint32_t mode;
        std::string bytes;
    } const cases[] = {
        {0600, std::string(10000, 'L')},     // longer
        {0640, "short\r\n"},                 // shorter: nothing of the longer file stays
        {0604, ""},                          // empty
        {0755, std::string("a\0b\xff", 4)},  // any bytes
    };
    // Each case first sets a mode, then replaces the file. The new bytes must keep that mode, and
    // the folder must hold only pellacot.ini, so no temporary file outlives the swap.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(testing::setpermissions(path, c.mode));
        ASSERT_TRUE(replacefile(path, c.bytes));
        EXPECT_EQ(readbytes(path), c.bytes);
        EXPECT_EQ(modeof(path), c.mode);
        EXPECT_EQ(namesin(dir.path()), std::set<std::string>{"pellacot.ini"});
    }
}

TEST(ReplaceFile, AReaderOfTheOldFileSeesItWhole) {
    TempFolder dir;
    const std::string old(20000, 'o');
    const std::string path = dir.write("files.his", old);
    // The reader opens the file before the replacement. Its descriptor must still read all 20000
    // old bytes, which holds only if replacefile puts a new file in place rather than rewriting
    // the old one.
    const int reader = platform::openfile(path, platform::openread);
    ASSERT_GE(reader, 0);
    // Where the system may refuse to rename over a file in use, a refused
    // replacement must leave the file as it was.
    const bool replaced = replacefile(path, "new\r\n");
    // Where renaming over an open file is reliable, the replacement must succeed. Elsewhere either
    // outcome is accepted, but the final check ties the path's bytes to the result.
    if (testing::renamesoveropenfiles()) {
        EXPECT_TRUE(replaced);
    }
    std::string seen(old.size() + 10, '\0');
    const long n = platform::readat(reader, seen.data(), seen.size(), 0);
    platform::closefile(reader);
    ASSERT_GE(n, 0);
    seen.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(seen, old) << "the old file was changed where it stands";
    EXPECT_EQ(readbytes(path), replaced ? "new\r\n" : old);
}

TEST(ReplaceFile, ASymbolicLinkStaysALinkAndItsTargetIsReplaced) {
    if (const std::string why = testing::nosymlinks(); !why.empty()) GTEST_SKIP() << why;
    struct Link {
        std::string at;      // in the folder
        std::string target;  // what it says; "@" stands for the folder
    };
    struct Case {
        const char* name;
        std::vector<Link> links;  // the first one is written through
        std::string file;         // the file that must end up holding the bytes
        bool exists;
    } const cases[] = {
        {"relative, into another folder", {{"a.ini", "real/a.ini"}}, "real/a.ini", true},
        {"relative, up and over", {{"sub/b.ini", "../real/b.ini"}}, "real/b.ini", true},
        {"absolute", {{"c.ini", "@/real/c.ini"}}, "real/c.ini", true},
        {"a chain of two links", {{"d.ini", "d2.ini"}, {"d2.ini", "real/d.ini"}}, "real/d.ini", true},
        {"dangling: the target is created", {{"e.ini", "real/new.ini"}}, "real/new.ini", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        std::filesystem::create_directories(dir / "real");
        std::filesystem::create_directories(dir / "sub");
        // targetof turns a leading "@" into the folder's absolute path, so the absolute case links
        // to dir/real/c.ini. Other targets are kept as written and resolve from the link's own
        // folder.
        auto targetof = [&](const Link& link) {
            return link.target.front() == '@' ? dir.path() + link.target.substr(1) : link.target;
        };
        for (const Link& link : c.links) ASSERT_TRUE(testing::makesymlink(targetof(link), dir / link.at));
        if (c.exists) testing::writebytes(dir / c.file, "old");

        // Writing through the first link must leave every link in the chain as it was and put the
        // bytes in the final target. In the dangling case that target is created.
        ASSERT_TRUE(replacefile(dir / c.links[0].at, "new bytes"));
        for (const Link& link : c.links) {
            EXPECT_TRUE(std::filesystem::is_symlink(dir / link.at)) << link.at;
            EXPECT_EQ(std::filesystem::read_symlink(dir / link.at).string(), targetof(link));
        }
        EXPECT_EQ(readbytes(dir / c.file), "new bytes");
        EXPECT_EQ(namesin(dir / "real").size(), 1u) << "a temporary file was left behind";
    }
}

TEST(ReplaceFile, RefusesWhatItCannotReplaceAndLeavesItAlone) {
    TempFolder dir;
    std::set<std::string> names = {"folder"};
    if (testing::nosymlinks().empty()) {
        // Two links that point at each other never lead to a file, so replacefile must fail
        // instead of following them forever.
        ASSERT_TRUE(testing::makesymlink("loop2", dir / "loop1"));
        ASSERT_TRUE(testing::makesymlink("loop1", dir / "loop2"));
        EXPECT_FALSE(replacefile(dir / "loop1", "x"));
        names.insert({"loop1", "loop2"});
    }
    EXPECT_FALSE(replacefile(dir / "missing/f.ini", "x"));
    std::filesystem::create_directory(dir / "folder");
    EXPECT_FALSE(replacefile(dir / "folder", "x"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    // After every refusal the folder holds only what the test made itself: no temporary file and
    // nothing created at a refused path.
    EXPECT_EQ(namesin(dir.path()), names);

    if (testing::privileged()) return;  // root writes whatever the permission bits say
    // A read-only file: the mode on Linux, the read-only flag on Windows.
    const std::string readonly = dir.write("readonly.ini", "keep");
    // Replacing by rename needs only a writable folder. A refusal here therefore shows that the
    // file's own read-only state is honoured, and both its bytes and its 0444 mode stay.
    ASSERT_TRUE(testing::setpermissions(readonly, 0444));
    EXPECT_FALSE(replacefile(readonly, "x"));
    EXPECT_EQ(readbytes(readonly), "keep");
    EXPECT_EQ(modeof(readonly), 0444u);
}

// Written a piece at a time, the new file keeps out of sight until the
// commit: before it the path holds the old bytes (or nothing); given up or
// destroyed uncommitted, it leaves no trace. (A failed write: the export
// failure tests, on a full disk.)
TEST(FileReplacement, TheOldFileStaysUntilTheCommitAndAnAbandonedOneLeavesNoTrace) {
    enum class End { commit, abandon, destroy };
    struct Case {
        const char* name;
        bool oldfile;
        End end;
    } const cases[] = {
        {"committed over an old file", true, End::commit}, {"committed as a new file", false, End::commit},
        {"abandoned, old file", true, End::abandon},       {"abandoned, no old file", false, End::abandon},
        {"destroyed uncommitted", true, End::destroy},
    };
    // Four pieces of 300000 bytes make 1200000 bytes, written in four appends, with the path
    // checked after each one.
    const std::string piece(300000, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = dir / "contacts.vcf";
        if (c.oldfile) {
            dir.write("contacts.vcf", "old");
            ASSERT_TRUE(testing::setpermissions(path, 0640));
        }
        // The names are kept so that an abandoned or destroyed replacement can be shown to leave
        // the folder exactly as it was.
        const std::set<std::string> before = namesin(dir.path());
        {
            FileReplacement file;
            ASSERT_TRUE(file.begin(path));
            EXPECT_TRUE(file.isopen());
            for (int i = 0; i < 4; ++i) {
                ASSERT_TRUE(file.append(piece));
                // While appending, the path still reads "old" or does not exist, so the new bytes
                // are kept elsewhere until the commit.
                EXPECT_EQ(readbytes(path), c.oldfile ? std::optional<std::string>("old") : std::nullopt);
            }
            switch (c.end) {
                case End::commit:
                    ASSERT_TRUE(file.commit());
                    EXPECT_FALSE(file.isopen());
                    break;
                case End::abandon:
                    file.abandon();
                    EXPECT_FALSE(file.isopen());
                    // After abandon the replacement is closed, and a later commit returns false
                    // instead of putting anything in place.
                    EXPECT_FALSE(file.commit()) << "nothing left to commit";
                    break;
                // Leaving the block without commit or abandon lets destruction discard the new
                // file; the checks below confirm that nothing is left.
                case End::destroy:
                    break;
            }
        }
        if (c.end == End::commit) {
            EXPECT_EQ(readbytes(path), piece + piece + piece + piece);
            // The mode is checked only where the system keeps permission bits, and only with an
            // old file, whose 0640 the committed file must take over.
            if (c.oldfile && testing::nopermissionbits().empty()) {
                EXPECT_EQ(modeof(path), 0640u);
            }
            EXPECT_EQ(namesin(dir.path()), std::set<std::string>{"contacts.vcf"});
        } else {
            EXPECT_EQ(readbytes(path), c.oldfile ? std::optional<std::string>("old") : std::nullopt);
            EXPECT_EQ(namesin(dir.path()), before);
        }
    }
}

}  // namespace
}  // namespace pellacot
