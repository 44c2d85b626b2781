#include "platform/files.hpp"
#include "common/fileidentity.hpp"
#include "common/readfile.hpp"
#include "common/textfile.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace pellacot {
namespace {

using testing::readbytes;
using testing::TempFolder;

// The bytes a text-mode file would change: LF into CR LF on the way out, CR
// LF into LF and the end at 0x1A on the way in.
const std::string awkward = std::string(
    "a\nb\r\nc\x1a"
    "d\0e\r",
    10);

TEST(PlatformFiles, EveryWriteAndReadKeepsTheBytesExactly) {
    TempFolder dir;
    const struct Case {
        const char* name;
        bool (*write)(const std::string&, std::string_view);
    } cases[] = {
        {"writewholefile", writewholefile},
        {"replacefile", replacefile},
        {"appendtofile",
         [](const std::string& path, std::string_view bytes) {
             return writewholefile(path, "") && appendtofile(path, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string(c.name) + ".bin");
        ASSERT_TRUE(c.write(path, awkward));
        EXPECT_EQ(readbytes(path), awkward) << "as the bytes are on disk";
        EXPECT_EQ(readwholefile(path), awkward) << "as the program reads them";
        ReadFile file(path);
        ASSERT_TRUE(file.isopen()) << file.error();
        EXPECT_EQ(file.size(), static_cast<std::int64_t>(awkward.size()));
    }
}

TEST(PlatformFiles, AFileHasOneIdentityUnderEveryNameAndOthersDiffer) {
    TempFolder dir;
    const std::string a = dir.write("a.txt", "a");
    const std::string b = dir.write("b.txt", "b");
    std::filesystem::create_hard_link(a, dir / "second name of a");
    const auto ida = fileidof(a);
    const auto idb = fileidof(b);
    const auto again = fileidof(dir / "second name of a");
    ASSERT_TRUE(ida && idb && again);
    EXPECT_NE(ida->inode, 0u) << "a file index of 0 would make every file the same";
    EXPECT_EQ(*ida, *again);
    EXPECT_NE(*ida, *idb);
    EXPECT_EQ(fileidof(dir.path() + "/./a.txt"), ida) << "another spelling of the path";
    EXPECT_FALSE(fileidof(dir / "missing"));
}

TEST(PlatformFiles, NamesOutsideASCIIWorkEverywhere) {
    TempFolder dir;
    // Greek, CJK and an emoji: none of them in any 8-bit code page together.
    const std::string folder = dir / "\xce\xb1\xce\xb2\xce\xb3 \xe6\x97\xa5\xe6\x9c\xac";
    ASSERT_TRUE(platform::makefolder(folder, 0700));
    const std::string path = folder + "/mail \xf0\x9f\x93\xa8.mbox";
    ASSERT_TRUE(replacefile(path, "From a\n"));
    EXPECT_EQ(readwholefile(path), "From a\n");
    std::vector<std::string> names;
    ASSERT_TRUE(platform::listfolder(folder, [&](const std::string& name, const platform::FileStatus& st) {
        names.push_back(name);
        EXPECT_EQ(st.type, platform::FileType::regular);
        EXPECT_EQ(st.size, 7);
    }));
    EXPECT_EQ(names, std::vector<std::string>{"mail \xf0\x9f\x93\xa8.mbox"});
    EXPECT_TRUE(platform::canonicalpath(path).has_value());
}

TEST(PlatformFiles, ReplacingSwapsTheWholeFileAndLeavesNoOtherName) {
    TempFolder dir;
    const std::string path = dir.write("pellacot.ini", std::string(5000, 'o'));
    ASSERT_TRUE(replacefile(path, "new\r\n"));
    EXPECT_EQ(readbytes(path), "new\r\n");
    std::set<std::string> names;
    ASSERT_TRUE(platform::listfolder(
        dir.path(), [&](const std::string& name, const platform::FileStatus&) { names.insert(name); }));
    EXPECT_EQ(names, std::set<std::string>{"pellacot.ini"});
}

TEST(PlatformFiles, RandomBytesDifferFromCallToCall) {
    unsigned char a[16] = {};
    unsigned char b[16] = {};
    ASSERT_TRUE(platform::randombytes(a, sizeof a));
    ASSERT_TRUE(platform::randombytes(b, sizeof b));
    EXPECT_NE(std::string(reinterpret_cast<char*>(a), sizeof a),
              std::string(reinterpret_cast<char*>(b), sizeof b));
}

TEST(PlatformFiles, AFolderIsNoRegularFileAndTheNullDeviceIsKnown) {
    TempFolder dir;
    const auto folder = platform::statpath(dir.path());
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->type, platform::FileType::folder);
    const int fd = platform::opennull();
    ASSERT_GE(fd, 0);
    const auto null = platform::statdescriptor(fd);
    ASSERT_TRUE(null);
    EXPECT_TRUE(null->nulldevice);
    EXPECT_TRUE(platform::closefile(fd));
    const auto plain = platform::statpath(dir.write("plain", "x"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->nulldevice);
}

}  // namespace
}  // namespace pellacot
