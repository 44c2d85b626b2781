#include "ui/sepdialog.hpp"
#include "support/scripteddesktop.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pellacot {
namespace {

const QString crlfshown = QString(QChar(0x21B5)) + QChar(0x2193);  // ↵↓
const QString crlfwords = "\"carriage return\" and \"line feed\"";

struct Settings {
    bool txt = true;
    bool header = true;
    std::string separator = "13&10";
};

class SepDialogTest : public ::testing::Test {
protected:
    // Opens the dialog with the settings and runs the action once it is up.
    // A dialog the action leaves open is cancelled, so a fault cannot hang
    // the test.
    bool open(Settings& settings, const std::function<void()>& action) {
        shown = false;
        QTimer::singleShot(0, &dialog, [&] {
            if (!dialog.isVisible()) return;
            shown = true;
            action();
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                dialog.done(QDialog::Rejected);
            }
        });
        const bool saved = dialog.execute(settings.txt, settings.header, settings.separator);
        QCoreApplication::processEvents();  // lets a timer the dialog never saw run and see it hidden
        return saved;
    }

    // Types characters into the box as key presses and releases; also
    // characters beyond ASCII, which QTest::keyClicks cannot send.
    void type(const QString& text) {
        dialog.sepE->setFocus();
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, dialog.sepE, static_cast<Qt::Key>(c.toUpper().unicode()),
                                QString(c), Qt::NoModifier);
    }

    ScriptedDesktop desktop;
    TsepF dialog{desktop};
    bool shown = false;
};

TEST_F(SepDialogTest, LooksAsDesigned) {
    EXPECT_EQ(dialog.windowTitle(), "Output kind");
    EXPECT_EQ(dialog.size(), QSize(318, 232));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "the dialog is fixed in size";
    EXPECT_EQ(dialog.txtRB->text(), "Text file (*.txt)");
    EXPECT_EQ(dialog.csvRB->text(), "Comma Separated Values (*.csv)");
    EXPECT_EQ(dialog.headerCB->text(), "Use header (better import in address book)");
    EXPECT_EQ(dialog.sepgb->title(), "Separator");
    EXPECT_EQ(dialog.Label2->text(), "Type up to 2 characters:");
    EXPECT_EQ(dialog.savesepB->text(), "Save");
    EXPECT_EQ(dialog.cancelsepopt->text(), "Cancel");
    EXPECT_TRUE(dialog.sephelpB->text().isEmpty());
    EXPECT_TRUE(dialog.csvhelpB->text().isEmpty());
    EXPECT_FALSE(dialog.sephelpB->icon().isNull());
    EXPECT_EQ(dialog.sepE->parentWidget(), dialog.sepgb);
    EXPECT_EQ(dialog.sepL->parentWidget(), dialog.sepgb);
    EXPECT_EQ(dialog.sephelpB->parentWidget(), dialog.sepgb);
    EXPECT_EQ(dialog.Label2->parentWidget(), dialog.sepgb);
    EXPECT_EQ(dialog.sepE->maxLength(), 2);

    const QWidget* order[] = {dialog.txtRB,    dialog.csvRB,    dialog.headerCB,     dialog.sepE,
                              dialog.sephelpB, dialog.savesepB, dialog.cancelsepopt, dialog.csvhelpB};
    // Tab skips what cannot take the focus (the group, the labels).
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        SCOPED_TRACE(i);
        const QWidget* next = order[i]->nextInFocusChain();
        while (next != order[i] && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]);
    }
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->autoDefault());
        EXPECT_FALSE(button->isDefault());
    }
}

// At the design's font and 96 dots per inch every control sits where the
// design puts it (the group's controls in the group's own coordinates).
TEST_F(SepDialogTest, EveryControlSitsWhereTheDesignPutsIt) {
    if (dialog.logicalDpiY() != 96) GTEST_SKIP() << "the design is in pixels at 96 dots per inch";
    const std::pair<QWidget*, QRect> places[] = {
        {dialog.txtRB, {16, 12, 240, 17}},     {dialog.csvRB, {16, 32, 260, 17}},
        {dialog.headerCB, {16, 56, 262, 17}},  {dialog.sepgb, {16, 84, 290, 100}},
        {dialog.Label2, {12, 20, 200, 14}},    {dialog.sepE, {12, 36, 41, 24}},
        {dialog.sepL, {60, 38, 190, 44}},      {dialog.sephelpB, {256, 37, 22, 22}},
        {dialog.savesepB, {146, 196, 75, 25}}, {dialog.cancelsepopt, {231, 196, 75, 25}},
        {dialog.csvhelpB, {284, 53, 22, 22}},
    };
    Settings settings;
    open(settings, [&] {
        EXPECT_EQ(dialog.size(), QSize(318, 232));
        for (const auto& [widget, place] : places) {
            SCOPED_TRACE(widget->objectName().toStdString());
            EXPECT_EQ(widget->geometry(), place);
        }
        dialog.done(QDialog::Rejected);
    });
}

// A larger font (a screen set to larger text) takes more room: the dialog
// grows, and no text is cut nor any control laid over another.
TEST_F(SepDialogTest, ALargerFontMakesTheDialogGrowAndNothingOverlaps) {
    dialog.setFont(QFont("Arial", 20));
    Settings settings;
    open(settings, [&] {
        EXPECT_GT(dialog.width(), 318);
        EXPECT_GT(dialog.height(), 232);
        const QWidget* top[] = {dialog.txtRB, dialog.csvRB,    dialog.headerCB,    dialog.csvhelpB,
                                dialog.sepgb, dialog.savesepB, dialog.cancelsepopt};
        const QWidget* grouped[] = {dialog.Label2, dialog.sepE, dialog.sepL, dialog.sephelpB};
        const auto nooverlap = [](const auto& widgets, const QRect& within) {
            for (std::size_t i = 0; i < std::size(widgets); ++i) {
                SCOPED_TRACE(widgets[i]->objectName().toStdString());
                EXPECT_TRUE(within.contains(widgets[i]->geometry()));
                for (std::size_t j = i + 1; j < std::size(widgets); ++j)
                    EXPECT_FALSE(widgets[i]->geometry().intersects(widgets[j]->geometry()))
                        << widgets[j]->objectName().toStdString();
            }
        };
        nooverlap(top, dialog.rect());
        nooverlap(grouped, dialog.sepgb->rect());
        // Each text has the room it asks for.
        for (const QWidget* text :
             {static_cast<QWidget*>(dialog.txtRB), static_cast<QWidget*>(dialog.csvRB),
              static_cast<QWidget*>(dialog.headerCB), static_cast<QWidget*>(dialog.Label2),
              static_cast<QWidget*>(dialog.savesepB), static_cast<QWidget*>(dialog.cancelsepopt)}) {
            EXPECT_GE(text->width(), text->sizeHint().width()) << text->objectName().toStdString();
            EXPECT_GE(text->height(), text->sizeHint().height()) << text->objectName().toStdString();
        }
        dialog.done(QDialog::Rejected);
    });
}

// What an opening shows for a stored code: the box (control characters as
// visible symbols) and the explanation.
TEST_F(SepDialogTest, OpeningShowsTheStoredSeparator) {
    struct Case {
        std::string code;
        std::string text;
        QString box;
        QString label;
    };
    const Case cases[] = {
        {"", "", "", "\"no characters\""},
        {"44", ",", ",", "\"comma\""},
        {"13&10", "\r\n", crlfshown, crlfwords},
        {"120&32", "x ", "x ", "\"x\" and \"space\""},
        {"9", "\t", QString(QChar(0x2409)), QString("\"") + QChar(0x2409) + "\""},
        {"233", "\xe9", QString(QChar(0xE9)), QString("\"") + QChar(0xE9) + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Settings settings{true, false, c.code};
        const bool saved = open(settings, [&] {
            EXPECT_EQ(dialog.separatortext(), c.text);
            EXPECT_EQ(dialog.sepE->text(), c.box);
            EXPECT_EQ(dialog.sepL->text(), c.label);
            EXPECT_TRUE(dialog.txtRB->isChecked());
            EXPECT_FALSE(dialog.headerCB->isChecked());
            EXPECT_TRUE(dialog.sepgb->isEnabled());
            EXPECT_EQ(dialog.focusWidget(), dialog.savesepB);
            dialog.cancelsepopt->click();
        });
        EXPECT_TRUE(shown);
        EXPECT_FALSE(saved);
    }
    EXPECT_TRUE(desktop.boxes.empty());
}

TEST_F(SepDialogTest, EnterInTheBoxGivesCrLfAndSavesAsTheDefaultCode) {
    Settings settings{true, true, "44"};
    const bool saved = open(settings, [&] {
        dialog.sepE->setFocus();
        QTest::keyClick(dialog.sepE, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible()) << "Enter in the box pressed a button";
        EXPECT_EQ(dialog.separatortext(), "\r\n");
        EXPECT_EQ(dialog.sepE->text(), crlfshown);
        EXPECT_EQ(dialog.sepL->text(), crlfwords);
        // The keypad's Enter too, replacing what the box held.
        type("x");
        QTest::keyClick(dialog.sepE, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.separatortext(), "\r\n");
        dialog.savesepB->click();
    });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(settings.txt);
    EXPECT_TRUE(settings.header);
    EXPECT_EQ(settings.separator, "13&10");
}

TEST_F(SepDialogTest, TypingEditsUpToTwoCharactersAndTheLabelFollows) {
    Settings settings{true, false, ""};
    const bool saved = open(settings, [&] {
        type("x");
        EXPECT_EQ(dialog.sepL->text(), "\"x\"");
        type(" ");
        EXPECT_EQ(dialog.separatortext(), "x ");
        EXPECT_EQ(dialog.sepL->text(), "\"x\" and \"space\"");
        type("y");  // a third character does not fit
        EXPECT_EQ(dialog.separatortext(), "x ");
        QTest::keyClick(dialog.sepE, Qt::Key_Backspace);
        EXPECT_EQ(dialog.separatortext(), "x");
        EXPECT_EQ(dialog.sepL->text(), "\"x\"");
        // A character without a single-byte code is refused with a beep.
        type(QString(QChar(0x20AC)));
        EXPECT_EQ(dialog.separatortext(), "x");
        EXPECT_EQ(dialog.sepE->text(), "x");
        EXPECT_EQ(desktop.beeps, 1);
        type(QString(QChar(0xE9)));
        EXPECT_EQ(dialog.separatortext(), "x\xe9");
        // A selection is replaced by what is typed.
        dialog.sepE->selectAll();
        type(";");
        EXPECT_EQ(dialog.separatortext(), ";");
        EXPECT_EQ(dialog.sepL->text(), "\"semi-colon\"");
        dialog.savesepB->click();
    });
    EXPECT_TRUE(saved);
    EXPECT_EQ(settings.separator, "59");
    EXPECT_FALSE(settings.header);
}

TEST_F(SepDialogTest, EmptyBoxSavesTheEmptyCodeAndReopensEmpty) {
    Settings settings{true, true, "44"};
    EXPECT_TRUE(open(settings, [&] {
        dialog.sepE->setFocus();
        QTest::keyClick(dialog.sepE, Qt::Key_Backspace);
        EXPECT_EQ(dialog.sepL->text(), "\"no characters\"");
        dialog.savesepB->click();
    }));
    EXPECT_EQ(settings.separator, "");
    EXPECT_TRUE(settings.txt);

    EXPECT_FALSE(open(settings, [&] {
        EXPECT_TRUE(dialog.sepE->text().isEmpty());
        EXPECT_EQ(dialog.sepL->text(), "\"no characters\"");
        dialog.cancelsepopt->click();
    }));
    EXPECT_EQ(settings.separator, "");
}

TEST_F(SepDialogTest, CsvSavesLineBreaksWhateverTheBoxHoldsAndReopensGreyed) {
    Settings settings{true, true, "44"};
    EXPECT_TRUE(open(settings, [&] {
        QTest::mouseClick(dialog.csvRB, Qt::LeftButton, {}, QPoint(8, 8));
        EXPECT_TRUE(dialog.csvRB->isChecked());
        EXPECT_FALSE(dialog.sepgb->isEnabled());
        EXPECT_FALSE(dialog.sepE->isEnabled());
        EXPECT_FALSE(dialog.sephelpB->isEnabled());
        EXPECT_EQ(dialog.separatortext(), ",");
        dialog.headerCB->click();
        dialog.savesepB->click();
    }));
    EXPECT_FALSE(settings.txt);
    EXPECT_FALSE(settings.header);
    EXPECT_EQ(settings.separator, "13&10");

    EXPECT_FALSE(open(settings, [&] {
        EXPECT_TRUE(dialog.csvRB->isChecked());
        EXPECT_FALSE(dialog.txtRB->isChecked());
        EXPECT_FALSE(dialog.headerCB->isChecked());
        EXPECT_FALSE(dialog.sepgb->isEnabled());
        EXPECT_EQ(dialog.separatortext(), "\r\n");
        EXPECT_EQ(dialog.sepL->text(), crlfwords);
        // Back to text: the group is usable again.
        QTest::mouseClick(dialog.txtRB, Qt::LeftButton, {}, QPoint(8, 8));
        EXPECT_TRUE(dialog.sepgb->isEnabled());
        dialog.cancelsepopt->click();
    }));
}

TEST_F(SepDialogTest, CsvGreysTheSeparatorOnTheVeryFirstOpening) {
    Settings settings{false, true, "13&10"};
    EXPECT_FALSE(open(settings, [&] {
        EXPECT_TRUE(dialog.csvRB->isChecked());
        EXPECT_FALSE(dialog.sepgb->isEnabled());
        EXPECT_FALSE(dialog.sepE->isEnabled());
        dialog.cancelsepopt->click();
    }));
    EXPECT_TRUE(shown);

    // And the next opening with the text kind turns it back on.
    settings.txt = true;
    EXPECT_FALSE(open(settings, [&] {
        EXPECT_TRUE(dialog.sepgb->isEnabled());
        dialog.cancelsepopt->click();
    }));
}

TEST_F(SepDialogTest, CancelAndTheCloseBoxKeepTheSettings) {
    const std::function<void()> closers[] = {
        [&] { dialog.cancelsepopt->click(); },
        [&] { dialog.close(); },
    };
    for (std::size_t i = 0; i < std::size(closers); ++i) {
        SCOPED_TRACE(i);
        Settings settings{true, true, "59"};
        EXPECT_FALSE(open(settings, [&] {
            dialog.sepE->setFocus();
            QTest::keyClick(dialog.sepE, Qt::Key_Return);
            dialog.headerCB->click();
            dialog.csvRB->click();
            closers[i]();
        }));
        EXPECT_TRUE(settings.txt);
        EXPECT_TRUE(settings.header);
        EXPECT_EQ(settings.separator, "59");

        // Nothing typed in the cancelled opening survives.
        EXPECT_FALSE(open(settings, [&] {
            EXPECT_EQ(dialog.separatortext(), ";");
            EXPECT_EQ(dialog.sepL->text(), "\"semi-colon\"");
            EXPECT_TRUE(dialog.txtRB->isChecked());
            EXPECT_TRUE(dialog.headerCB->isChecked());
            EXPECT_TRUE(dialog.sepgb->isEnabled());
            dialog.cancelsepopt->click();
        }));
    }
}

TEST_F(SepDialogTest, EscapeDoesNothingAndEnterPressesOnlyTheFocusedButton) {
    Settings settings{true, true, "44"};
    EXPECT_TRUE(open(settings, [&] {
        for (QWidget* target : {static_cast<QWidget*>(dialog.sepE), static_cast<QWidget*>(dialog.savesepB),
                                static_cast<QWidget*>(dialog.txtRB), static_cast<QWidget*>(&dialog)}) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
            EXPECT_TRUE(dialog.isVisible()) << "Escape closed the dialog";
        }
        // Enter on a control that is not a button leaves the dialog open.
        dialog.headerCB->setFocus();
        QTest::keyClick(dialog.headerCB, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.headerCB->isChecked());
        // Enter on a help button shows its help and stays.
        dialog.sephelpB->setFocus();
        QTest::keyClick(dialog.sephelpB, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(desktop.boxes.size(), 1u);
        dialog.txtRB->click();
        type(":");
        dialog.savesepB->setFocus();
        QTest::keyClick(dialog.savesepB, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
    }));
    EXPECT_EQ(settings.separator, "44&58");

    EXPECT_FALSE(open(settings, [&] {
        type("x");
        dialog.cancelsepopt->setFocus();
        QTest::keyClick(dialog.cancelsepopt, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_FALSE(dialog.isVisible());
    }));
    EXPECT_EQ(settings.separator, "44&58");
}

TEST_F(SepDialogTest, MalformedStoredCodeIsFatalAndTheDialogIsNotShown) {
    for (const std::string code : {"1&2&3", "&10", "13&", "0013&010", "abc"}) {
        SCOPED_TRACE(code);
        ScriptedDesktop fatal;
        TsepF fresh(fatal);
        Settings settings{false, false, code};
        bool freshshown = false;
        QTimer::singleShot(0, &fresh, [&] {
            if (!fresh.isVisible()) return;
            freshshown = true;
            fresh.done(QDialog::Rejected);
        });
        EXPECT_FALSE(fresh.execute(settings.txt, settings.header, settings.separator));
        QCoreApplication::processEvents();
        EXPECT_FALSE(freshshown);
        ASSERT_EQ(fatal.boxes.size(), 1u);
        EXPECT_EQ(fatal.boxes[0].kind, BoxKind::error);
        EXPECT_EQ(fatal.boxes[0].text, "The ini-file been messed up! Please delete it from program folder.");
        EXPECT_EQ(fatal.fatalquits, 1);
        EXPECT_FALSE(settings.txt);
        EXPECT_FALSE(settings.header);
        EXPECT_EQ(settings.separator, code);
    }
}

TEST_F(SepDialogTest, HelpButtonsShowTheirTexts) {
    Settings settings{true, true, "13&10"};
    EXPECT_FALSE(open(settings, [&] {
        dialog.sephelpB->click();
        dialog.csvhelpB->click();
        dialog.cancelsepopt->click();
    }));
    ASSERT_EQ(desktop.boxes.size(), 2u);
    EXPECT_EQ(desktop.boxes[0].kind, BoxKind::information);
    EXPECT_EQ(desktop.boxes[0].buttons, Buttons::ok);
    EXPECT_EQ(desktop.boxes[0].text,
              "- You can enter up to 2 characters in one field\r\n"
              "- Next to the edit box a small explanation will appear as you type\r\n"
              "- Tip: hit \"enter\" while you are in a box, to enter an enter\r\n");
    EXPECT_EQ(desktop.boxes[1].kind, BoxKind::information);
    EXPECT_EQ(
        desktop.boxes[1].text,
        "- choose txt file if you want maximum flexibility.\r\n"
        "- choosing csv file is probably the best if your only goal is importing in OE address book.\r\n"
        "- If you want to import the addresses in your OE address book\r\n"
        "then you are recommended to leave the header box checked.");
}

}  // namespace
}  // namespace pellacot
