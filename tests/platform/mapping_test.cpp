#include "platform/mapping.hpp"

#include "common/readfile.hpp"
#include "common/textfile.hpp"
#include "platform/files.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pellacot {
namespace {

using testing::TempFolder;

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
    return bytes;
}

// Reads the byte at each offset through a volatile pointer, so that the
// look happens where the test says.
std::string lookat(const platform::MappedFile& mapped, std::size_t from, std::size_t n) {
    const volatile char* data = mapped.data();
    std::string seen;
    for (std::size_t i = from; i < from + n; ++i) seen += data[i];
    return seen;
}

TEST(PlatformMapping, MapsTheWholeFileAndGivesItsPagesBack) {
    if (!platform::MappedFile::offered()) GTEST_SKIP() << "this system maps no files";
    TempFolder dir;
    const std::string path = dir.path() + "/file";
    const std::string bytes = pattern(300000);
    ASSERT_TRUE(writewholefile(path, bytes));
    ReadFile file(path);
    ASSERT_TRUE(file.isopen());
    const auto mapped = platform::MappedFile::map(file.fd(), file.size());
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->size(), 300000);
    EXPECT_EQ(std::string(mapped->data(), bytes.size()), bytes);
    mapped->release();
    // Looked at again after they were given back, the pages come back.
    EXPECT_EQ(lookat(*mapped, 123456, 1000), bytes.substr(123456, 1000));
    EXPECT_FALSE(mapped->shrank());
}

TEST(PlatformMapping, ALookPastTheEndOfAFileMadeShorterReadsZerosAndIsTold) {
    if (!platform::MappedFile::offered()) GTEST_SKIP() << "this system maps no files";
    TempFolder dir;
    const std::string path = dir.path() + "/file";
    const std::string bytes = pattern(1 << 20);
    ASSERT_TRUE(writewholefile(path, bytes));
    ReadFile file(path);
    ASSERT_TRUE(file.isopen());
    const auto mapped = platform::MappedFile::map(file.fd(), file.size());
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(lookat(*mapped, 0, 100), bytes.substr(0, 100));
    // Another program cuts the file to its first 64 KiB.
    ASSERT_TRUE(writewholefile(path, bytes.substr(0, 64 << 10)));
    EXPECT_FALSE(mapped->shrank());
    EXPECT_EQ(lookat(*mapped, 512 << 10, 100), std::string(100, '\0'));
    EXPECT_TRUE(mapped->shrank());
    EXPECT_EQ(lookat(*mapped, (1 << 20) - 10, 10), std::string(10, '\0'));
    // What is still in the file reads as before.
    EXPECT_EQ(lookat(*mapped, 1000, 100), bytes.substr(1000, 100));
}

TEST(PlatformMapping, AnEmptyFileIsNotMapped) {
    TempFolder dir;
    const std::string path = dir.path() + "/empty";
    ASSERT_TRUE(writewholefile(path, ""));
    ReadFile file(path);
    ASSERT_TRUE(file.isopen());
    EXPECT_EQ(platform::MappedFile::map(file.fd(), 0), nullptr);
}

}  // namespace
}  // namespace pellacot
