// The real message box as the program fills it: Escape and the close button on a shown box.

#include "ui/qtdesktop.hpp"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCloseEvent>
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

// The close button of the title bar (a close request to the box) is no
// answer to a Yes/No question either; a box with OK or Cancel closes.
TEST(MessageBox, CloseRequestAnswersOnlyABoxWithOkOrCancel) {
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
        QCloseEvent close;
        QApplication::sendEvent(&box, &close);
        QApplication::processEvents();
        EXPECT_EQ(box.isVisible(), c.staysopen) << static_cast<int>(c.buttons);
        EXPECT_EQ(box.clickedButton() == nullptr, c.staysopen) << "closing answers with the escape button";
        box.hide();
    }
}

}  // namespace
}  // namespace pellacot
