// GoogleTest under wine: GMime's decoding, a non-ASCII path through
// std::filesystem from a second thread, and a widget on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QtGlobal>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include "mimenames.hpp"
#include "window.hpp"

namespace {

// One header, with the display name and address it must decode to; name holds the expected UTF-8
// bytes.
struct NameCase {
    const char* label;
    const char* header;
    const char* name;
    const char* address;
};

// Test names and ctest's listing show the case by its label.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class MailboxNames : public testing::TestWithParam<NameCase> {};

// Each header must give exactly one mailbox; ASSERT_EQ stops the test before mailboxes[0] could
// index an empty vector.
TEST_P(MailboxNames, DecodesTheDisplayName) {
    const auto mailboxes = smoke::parsemailboxes(GetParam().header);
    ASSERT_EQ(mailboxes.size(), 1u);
    EXPECT_EQ(mailboxes[0].name, GetParam().name);
    EXPECT_EQ(mailboxes[0].address, GetParam().address);
}

// The cases are a Q-encoded Latin-1 word, raw Latin-1 bytes that are not valid UTF-8 (so the
// ISO-8859-1 fallback must apply), and a base64 UTF-8 word. The name generator returns the label,
// which gives each test a fixed, readable name.
INSTANTIATE_TEST_SUITE_P(
    Charsets, MailboxNames,
    testing::Values(NameCase{"EncodedLatin1", "=?iso-8859-1?q?J=F6rg?= <j@example.com>", "J\xC3\xB6rg",
                             "j@example.com"},
                    NameCase{"RawLatin1", "J\xF6rg Raw <r@example.com>", "J\xC3\xB6rg Raw", "r@example.com"},
                    NameCase{"EncodedUtf8", "=?utf-8?b?w4lsb2TDrWU=?= <e@example.com>",
                             "\xC3\x89lod\xC3\xAD"
                             "e",
                             "e@example.com"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// The file is written on a second thread and read back on this one. Both streams are binary, so
// the CRLF must come back unchanged. The folder is then removed and must be gone.
TEST(Files, NonAsciiPathWrittenByAThreadReadsBack) {
    const auto dir = std::filesystem::temp_directory_path() / std::filesystem::path(u8"pellacot-sm\u00f8ke");
    std::filesystem::create_directories(dir);
    const auto file = dir / std::filesystem::path(u8"J\u00f6rg \u4e2d.txt");
    std::thread writer([&] {
        std::ofstream out(file, std::ios::binary);
        out << "line\r\n";
    });
    writer.join();
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "line\r\n");
    in.close();
    std::filesystem::remove_all(dir);
    EXPECT_FALSE(std::filesystem::exists(dir));
}

// This test relies on the QApplication that main creates; processEvents lets the show take effect
// before visibility, the label's width and the offscreen platform are checked.
TEST(Widgets, WindowLaysOutItsLabel) {
    smoke::Window window;
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.label()->text(), QString::fromUtf8("J\xC3\xB6rg <j@example.com>"));
    EXPECT_GT(window.label()->width(), 0);
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}

}  // namespace

int main(int argc, char** argv) {
    // Listing the tests at build time must not need a display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The QApplication is built before InitGoogleTest and lives through RUN_ALL_TESTS, so the
    // widget test has an application to run in.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
