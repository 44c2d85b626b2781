#include "ui/boxtext.hpp"

#include "ui/mainwindow.hpp"
#include "ui/qtdesktop.hpp"
#include "ui/qtstrings.hpp"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextLayout>

namespace pellacot {
namespace {

TEST(BoxText, EveryLineEndIsOneLineBreak) {
    struct Case {
        std::string bytes;
        QString shown;
    } const cases[] = {
        {"a\n\rb", "a\nb"},
        {"a\r\nb", "a\nb"},
        {"a\rb", "a\nb"},
        {"a\nb", "a\nb"},
        {"a\n\r\n\rb", "a\n\nb"},
        {"a\r\n\r\nb", "a\n\nb"},
        {"a\n\nb", "a\n\nb"},
        {"a\r\rb", "a\n\nb"},
        {"ends\r\n", "ends\n"},
        {"no line end", "no line end"},
        {"  spaces  kept ", "  spaces  kept "},
    };
    for (const Case& c : cases) EXPECT_EQ(boxtext(c.bytes), c.shown) << c.bytes;
}

// Where a word-wrapped text of one line breaks at the given width.
std::vector<int> linestarts(const QString& line, const QFont& font, int width) {
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    std::vector<int> starts;
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(width);
        starts.push_back(l.textStart());
    }
    layout.endLayout();
    return starts;
}

bool splitsaddress(const QString& line, const QFont& font, int width) {
    const int from = line.indexOf("https://");
    const int to = from + static_cast<int>(std::string(websiteaddress).size());
    for (const int start : linestarts(line, font, width))
        if (start > from && start < to) return true;
    return false;
}

// The quick help as the box shows it: one line per line of the text, the
// empty fourth line once, and the web address never split at its "/".
TEST(BoxText, QuickHelpShowsAsItsBytesSay) {
    QMessageBox box;
    // A font in which the address line is wider than a box usually grows on
    // its own (as at a larger scale), though well within the screen.
    const QString addressline =
        QString("- For still more info on this and other software fly to our site ") + websiteaddress;
    QFont font = box.font();
    for (int px = 8; px < 60; ++px) {
        font.setPixelSize(px);
        if (QFontMetrics(font).horizontalAdvance(addressline) > 480) break;
    }
    box.setFont(font);
    fillmessagebox(box, BoxKind::plain, Buttons::ok, ss(TmainF::quickhelptext()));
    const QStringList lines = box.text().split('\n');
    ASSERT_EQ(lines.size(), 10);
    EXPECT_TRUE(lines[0].startsWith("- In the menu choose \"file\""));
    EXPECT_TRUE(lines[2].endsWith("an output-file!"));
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "- Watch the status bar at the bottom of your screen while clicking...");
    EXPECT_EQ(lines[7],
              QString("- For still more info on this and other software fly to our site ") + websiteaddress);
    EXPECT_EQ(lines[8], "");
    EXPECT_TRUE(lines[9].startsWith("- Options > Contacts")) << ss(lines[9]);
    EXPECT_FALSE(box.text().contains('\r'));
    EXPECT_EQ(box.textFormat(), Qt::PlainText);

    box.show();
    QApplication::processEvents();
    const auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    const int width = label->contentsRect().width();
    EXPECT_GE(width, label->fontMetrics().horizontalAdvance(addressline)) << "the address line wraps";
    // The check itself: just past "https://" the address would be split, as it once was.
    const int narrow =
        label->fontMetrics().horizontalAdvance(lines[7].left(lines[7].indexOf("https://") + 8)) + 2;
    ASSERT_TRUE(splitsaddress(lines[7], label->font(), narrow));
    EXPECT_FALSE(splitsaddress(lines[7], label->font(), width)) << "label width " << width;
    box.hide();
}

TEST(BoxText, OnlyLinesWithAWebAddressAskForWidth) {
    QLabel label;
    const QFontMetrics metrics = label.fontMetrics();
    EXPECT_EQ(unbrokenwidth("Error: Unable to write to output-file: /a/b/c.txt", metrics), 0);
    const QString line = "see https://example.org/a/long/path";
    EXPECT_GE(unbrokenwidth("first line\n" + line + "\nlast", metrics), metrics.horizontalAdvance(line));
}

}  // namespace
}  // namespace pellacot
