// The real message box as the program fills it: Escape and the close button on a shown box.

#include "ui/qtdesktop.hpp"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <string>

namespace pellacot {
namespace {

// Where a key typed on the box goes: the focused control, else its default button.
QWidget* keytarget(QMessageBox& box) {
    QWidget* focused = QApplication::focusWidget();
    if (focused != nullptr && (focused == &box || box.isAncestorOf(focused))) return focused;
    if (box.defaultButton() != nullptr) return box.defaultButton();
    return &box;
}

void pressescape(QMessageBox& box) {
    QWidget* target = keytarget(box);
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &shortcut);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// The close button of the title bar: a close request to the box.
void requestclose(QMessageBox& box) {
    QCloseEvent close;
    QApplication::sendEvent(&box, &close);
}

// A Yes/No question stays open on Escape and on the close button, waiting
// for Yes or No; a box with OK or Cancel closes on either, as they promise
// there, answering with its escape button.
TEST(MessageBox, EscapeAndCloseAnswerOnlyABoxWithOkOrCancel) {
    struct Case {
        Buttons buttons;
        bool staysopen;
    } const cases[] = {
        {Buttons::yesno, true},
        {Buttons::ok, false},
        {Buttons::yesnocancel, false},
    };
    struct Way {
        const char* name;
        void (*dismiss)(QMessageBox&);
    } const ways[] = {{"Escape", pressescape}, {"close button", requestclose}};
    for (const Way& way : ways) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", buttons " + std::to_string(static_cast<int>(c.buttons)));
            QMessageBox box;
            fillmessagebox(box, BoxKind::confirmation, c.buttons, "Open the file?");
            box.show();
            QApplication::processEvents();
            ASSERT_TRUE(box.isVisible());
            way.dismiss(box);
            QApplication::processEvents();
            EXPECT_EQ(box.isVisible(), c.staysopen);
            EXPECT_EQ(box.clickedButton() == nullptr, c.staysopen);
            box.hide();
        }
    }
}

}  // namespace
}  // namespace pellacot
