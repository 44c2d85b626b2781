#include "common/readfile.hpp"

#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace pellacot {
namespace {

using testing::TempFolder;

TEST(ReadFile, ReadsARegularFileThroughALinkWithABlockingCloseOnExecDescriptor) {
    TempFolder folder;
    const std::string path = folder.write("mail.mbox", "From a\nbody\n");
    ASSERT_EQ(::symlink(path.c_str(), folder.file("link").c_str()), 0);
    ReadFile file(folder.file("link"));
    ASSERT_TRUE(file.isopen()) << file.error();
    EXPECT_TRUE(file.error().empty());
    EXPECT_EQ(file.size(), 12);
    EXPECT_NE(::fcntl(file.fd(), F_GETFD) & FD_CLOEXEC, 0);
    // Non-blocking was for the open only.
    EXPECT_EQ(::fcntl(file.fd(), F_GETFL) & O_NONBLOCK, 0);
    char buffer[64];
    EXPECT_EQ(file.read(buffer, sizeof buffer), 12);
    EXPECT_EQ(std::string(buffer, 12), "From a\nbody\n");
    EXPECT_EQ(file.read(buffer, sizeof buffer), 0);
    EXPECT_TRUE(file.close());
    EXPECT_FALSE(file.isopen());
}

// Each is refused at once with its reason; a FIFO without a writer would
// block an open that waits.
TEST(ReadFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
    TempFolder folder;
    folder.write("plain", "x");
    ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(folder.file("folder").c_str(), 0700), 0);
    const struct Case {
        std::string path;
        bool missing;
        bool notregular;
        std::string error;
    } cases[] = {
        {folder.file("fifo"), false, true, "not a regular file"},
        {folder.file("folder"), false, true, "not a regular file"},
        {"/dev/zero", false, true, "not a regular file"},
        {folder.file("nothing"), true, false, "No such file or directory"},
        {folder.file("plain/below"), true, false, "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ReadFile file(c.path);
        EXPECT_FALSE(file.isopen());
        EXPECT_EQ(file.fd(), -1);
        EXPECT_EQ(file.missing(), c.missing);
        EXPECT_EQ(file.notregular(), c.notregular);
        EXPECT_EQ(file.error(), c.error);
    }
}

TEST(ReadFile, AnUnreadableFileSaysSo) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permission bits";
    TempFolder folder;
    const std::string path = folder.write("secret", "x");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    ReadFile file(path);
    EXPECT_FALSE(file.isopen());
    EXPECT_FALSE(file.missing());
    EXPECT_EQ(file.error(), "Permission denied");
}

TEST(ReadFile, ReleaseHandsTheDescriptorOverAndAMoveKeepsIt) {
    TempFolder folder;
    ReadFile first(folder.write("a", "abc"));
    ASSERT_TRUE(first.isopen());
    const int fd = first.fd();
    ReadFile second(std::move(first));
    EXPECT_FALSE(first.isopen());  // NOLINT(bugprone-use-after-move): moved-from state is defined
    EXPECT_EQ(second.fd(), fd);
    EXPECT_EQ(second.size(), 3);
    const int released = second.release();
    EXPECT_EQ(released, fd);
    EXPECT_FALSE(second.isopen());
    // Still open: the holder no longer closes it.
    EXPECT_EQ(::fcntl(released, F_GETFD) >= 0, true);
    EXPECT_EQ(::close(released), 0);
}

}  // namespace
}  // namespace pellacot
