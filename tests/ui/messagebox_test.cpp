// The real message box as the program fills it: Escape on a shown box.

#include "ui/qtdesktop.hpp"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace pellacot {
namespace {

// Where a key typed on the box goes: the focused control, else its default button.
QWidget* keytarget(QMessageBox& box) {
    QWidget* focused = QApplication::focusWidget();
    if (focused != nullptr && (focused == &box || box.isAncestorOf(focused))) return focused;
    if (box.defaultButton() != nullptr) return box.defaultButton();
    return &box;
}

// A Yes/No question stays open on Escape, waiting for Yes or No; a box with
// OK or Cancel closes on it, as the key promises there.
TEST(MessageBox, EscapeAnswersOnlyABoxWithOkOrCancel) {
    struct Case {
        Buttons buttons;
        bool staysopen;
    } const cases[] = {
        {Buttons::yesno, true},
        {Buttons::ok, false},
        {Buttons::yesnocancel, false},
    };
    for (const Case& c : cases) {
        QMessageBox box;
        fillmessagebox(box, BoxKind::confirmation, c.buttons, "Open the file?");
        box.show();
        QApplication::processEvents();
        ASSERT_TRUE(box.isVisible());
        QWidget* target = keytarget(box);
        QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &shortcut);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
        EXPECT_EQ(box.isVisible(), c.staysopen) << static_cast<int>(c.buttons);
        box.hide();
    }
}

}  // namespace
}  // namespace pellacot
