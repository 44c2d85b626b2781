/*
 * Tests ReadFile, which opens a path only when it is a regular file. Otherwise it keeps a reason
 * in error() and sets its missing() and notregular() flags. Once open, it follows symbolic links
 * and holds a close-on-exec, blocking descriptor. It reports size() and reads until read() returns
 * 0. close() closes the descriptor, while release() hands it to the caller. A move hands the
 * descriptor to the new holder and leaves the old one closed.
 */
#include "common/readfile.hpp"

#include "platform/files.hpp"
#include "support/systemfiles.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <optional>
#include <string>
#include <vector>

namespace pellacot {
namespace {

using testing::TempFolder;

TEST(ReadFile, ReadsARegularFileThroughALinkWithABlockingCloseOnExecDescriptor) {
    if (const std::string why = testing::nosymlinks(); !why.empty()) GTEST_SKIP() << why;
    TempFolder folder;
    const std::string path = folder.write("mail.mbox", "From a\nbody\n");
    ASSERT_TRUE(testing::makesymlink(path, folder.file("link")));
    // Opening through the link yields the target's 12 bytes, so the link is followed rather than
    // refused as not a regular file.
    ReadFile file(folder.file("link"));
    ASSERT_TRUE(file.isopen()) << file.error();
    EXPECT_TRUE(file.error().empty());
    EXPECT_EQ(file.size(), 12);
    EXPECT_TRUE(testing::closeonexec(file.fd()));
    // Non-blocking was for the open only.
    EXPECT_FALSE(testing::nonblocking(file.fd()));
    char buffer[64];
    EXPECT_EQ(file.read(buffer, sizeof buffer), 12);
    EXPECT_EQ(std::string(buffer, 12), "From a\nbody\n");
    // A read at the end of the file returns 0, which marks the end, not a failure.
    EXPECT_EQ(file.read(buffer, sizeof buffer), 0);
    EXPECT_TRUE(file.close());
    EXPECT_FALSE(file.isopen());
}

// Each is refused at once with its reason; a FIFO without a writer would
// block an open that waits.
TEST(ReadFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
    TempFolder folder;
    folder.write("plain", "x");
    ASSERT_TRUE(std::filesystem::create_directory(folder.file("folder")));
    struct Case {
        std::string path;
        bool missing;
        bool notregular;
        std::string error;
    };
    // missing is set only when the path, or a folder on the way to it, does not exist. A path
    // below a plain file counts as missing and carries the system's own "not a folder" text.
    std::vector<Case> cases = {
        {folder.file("folder"), false, true, "not a regular file"},
        {testing::nulldevice(), false, true, "not a regular file"},
        {folder.file("nothing"), true, false, "No such file or directory"},
        {folder.file("plain/below"), true, false, testing::notafoldertext()},
    };
    // Windows has neither: the cases that need them are left out there.
    if (testing::nofifos().empty()) {
        ASSERT_TRUE(testing::makefifo(folder.file("fifo")));
        cases.push_back({folder.file("fifo"), false, true, "not a regular file"});
    }
    if (const auto zero = testing::zerodevice()) cases.push_back({*zero, false, true, "not a regular file"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ReadFile file(c.path);
        // A refused path leaves no descriptor behind: fd() is -1, not a closed number.
        EXPECT_FALSE(file.isopen());
        EXPECT_EQ(file.fd(), -1);
        EXPECT_EQ(file.missing(), c.missing);
        EXPECT_EQ(file.notregular(), c.notregular);
        EXPECT_EQ(file.error(), c.error);
    }
}

TEST(ReadFile, AnUnreadableFileSaysSo) {
    if (testing::privileged()) GTEST_SKIP() << "root reads files whatever their permission bits";
    if (const std::string why = testing::nopermissionbits(); !why.empty()) GTEST_SKIP() << why;
    TempFolder folder;
    const std::string path = folder.write("secret", "x");
    // With every permission bit cleared the file still exists, so missing() stays false and
    // error() carries the system's reason.
    ASSERT_TRUE(testing::setpermissions(path, 0));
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
    // After the move only second holds the descriptor, so only second will close it.
    EXPECT_FALSE(first.isopen());  // NOLINT(bugprone-use-after-move): moved-from state is defined
    EXPECT_EQ(second.fd(), fd);
    EXPECT_EQ(second.size(), 3);
    // release returns the descriptor and leaves the holder closed but the descriptor open. From
    // then on the caller must close it, as the last step does.
    const int released = second.release();
    EXPECT_EQ(released, fd);
    EXPECT_FALSE(second.isopen());
    // Still open: the holder no longer closes it.
    EXPECT_FALSE(platform::descriptorclosed(released));
    EXPECT_TRUE(platform::closefile(released));
}

}  // namespace
}  // namespace pellacot
