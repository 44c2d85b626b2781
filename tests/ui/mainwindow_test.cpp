#include "icons/applicationicon.hpp"
#include "ui/aboutdialog.hpp"
#include "ui/contexthelp.hpp"
#include "ui/sepdialog.hpp"
#include "ui/statustext.hpp"
#include "windowfixture.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <functional>

using namespace pellacot;
using namespace pellacot::testing;

namespace {

class MainWindow : public WindowTest {
protected:
    void showactive() {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Presses Escape where the keyboard is: the open pop-up, else the focused widget.
    static void escape() {
        QWidget* target = QApplication::activePopupWidget();
        if (target == nullptr) target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key_Escape);
    }
    std::string expectedsettings() const {
        return "[Locations]\r\nDbx=\r\nFilter=" + dir.path() + "\r\nOutput=" + dir.path() +
               "\r\n[Output kind]\r\nTxt=1\r\nHeader=1\r\nSeparator=13&10\r\n";
    }
};

}  // namespace

TEST_F(MainWindow, StartState) {
    EXPECT_EQ(window->windowTitle(), "Pellacot");
    EXPECT_EQ(window->minimumSize(), QSize(640, 476));
    EXPECT_EQ(control<QTabWidget>("PageControl1")->currentWidget(), control("TabSheet1"));
    EXPECT_TRUE(button("RunB")->isEnabled());
    EXPECT_FALSE(button("CancelB")->isEnabled());
    EXPECT_FALSE(button("sortB")->isEnabled());
    EXPECT_FALSE(button("ClearoutputB")->isEnabled());
    EXPECT_FALSE(button("addanywayB")->isEnabled());
    EXPECT_FALSE(window->running());
    // First start: default folders, the default filter, the proposed names.
    EXPECT_EQ(text("outputE"), dir.path() + "/Pellacot_Output.txt");
    EXPECT_EQ(text("filternameE"), "MyFilter");
    EXPECT_FALSE(check("FilteritemsCB")->isChecked());
    EXPECT_TRUE(check("doublesCB")->isChecked());
    EXPECT_TRUE(check("longerCB")->isChecked());
    EXPECT_EQ(text("longerE"), "35");
    EXPECT_EQ(list("filteritemsLB")->count(), 0);
    EXPECT_EQ(window->currentsettings().dbxfolder, "");
    EXPECT_EQ(window->currentsettings().filterfolder, dir.path());
    // Each of the five histories wrote its (empty) file at load.
    for (const char* name : {"dbx.his", "filter.his", "filter2.his", "output.his", "output2.his"})
        EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
}

TEST_F(MainWindow, MenuCaptionsAndShortcuts) {
    const auto menus = window->menuBar()->actions();
    QStringList captions;
    for (QAction* a : menus) captions << a->text();
    EXPECT_EQ(captions, QStringList({"&File", "&Options", "&Help", "&About", "E&xit"}));
    EXPECT_EQ(action("DBXfolder1")->shortcut(), QKeySequence("Ctrl+D"));
    EXPECT_EQ(action("Filterfolder1")->shortcut(), QKeySequence("Ctrl+F"));
    EXPECT_EQ(action("Outputfolder1")->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(action("OutputsepMI")->shortcut(), QKeySequence("Ctrl+K"));
    EXPECT_EQ(action("Contents1")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(action("OutputsepMI")->text(), "Output &kind...");
    EXPECT_EQ(menu("FilterSelectMI")->title(), "Selec&t");
}

TEST_F(MainWindow, HintsOfTheMenusGoToTheStatusBar) {
    QStatusTipEvent options(menu("OptionsMI")->menuAction()->statusTip());
    QApplication::sendEvent(window.get(), &options);
    EXPECT_EQ(status(), "Entering options menu...");
    QStatusTipEvent folder(action("DBXfolder1")->statusTip());
    QApplication::sendEvent(window.get(), &folder);
    EXPECT_EQ(status(), "");
    EXPECT_EQ(menu("FileMI")->menuAction()->statusTip(), "Entering file menu...");
    EXPECT_EQ(menu("Help1")->menuAction()->statusTip(), "Entering help menu...");
    EXPECT_EQ(action("ExitMI")->statusTip(), "Exits the program");
    QStatusTipEvent twoparts("short|long part");
    QApplication::sendEvent(window.get(), &twoparts);
    EXPECT_EQ(status(), "long part");
}

TEST_F(MainWindow, DisabledMenusKeepTheirShortcutsDead) {
    showactive();
    window->disableitems();
    EXPECT_FALSE(menu("FileMI")->menuAction()->isEnabled());
    EXPECT_FALSE(menu("OptionsMI")->menuAction()->isEnabled());
    EXPECT_FALSE(action("ExitMI")->isEnabled());
    EXPECT_FALSE(control("TabSheet1")->isEnabled());
    EXPECT_TRUE(menu("Help1")->menuAction()->isEnabled());
    EXPECT_TRUE(action("AboutMI")->isEnabled());
    EXPECT_TRUE(control("TabSheet2")->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(desktop.folderrequests.empty());

    window->enableitems();
    EXPECT_TRUE(menu("FileMI")->menuAction()->isEnabled());
    EXPECT_TRUE(control("TabSheet1")->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(desktop.folderrequests, std::vector<std::string>{"Search DBX directory"});
    EXPECT_EQ(status(), "Actual DBX directory is: <none specified>");
}

TEST_F(MainWindow, EscapeClosesAndSavesUnlessARunGoesOn) {
    showactive();
    window->flags().running = true;
    QTest::keyClick(edit("DBXE"), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(std::filesystem::exists(dir.file("pellacot.ini")));

    window->flags().running = false;
    QTest::keyClick(edit("DBXE"), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(readbytes(dir.file("pellacot.ini")), expectedsettings());
}

// The key goes where a keyboard would send it: the control with the focus.
TEST_F(MainWindow, EscapeFromAnyControlClosesTheWindow) {
    const char* const controls[] = {"DBXE",        "filteritemtoaddE", "filteritemsLB", "doublesCB",
                                    "FiltersaveB", "outputE",          "RunB",          "foundLB"};
    for (const char* name : controls) {
        SCOPED_TRACE(name);
        reopen();
        showactive();
        QWidget* w = control(name);
        QWidget* page = control("TabSheet2")->isAncestorOf(w) ? control("TabSheet2") : control("TabSheet1");
        control<QTabWidget>("PageControl1")->setCurrentWidget(page);
        w->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), w);
        escape();
        EXPECT_FALSE(window->isVisible());
    }
}

// Escape first closes what is open: the menu, then the menu bar's keyboard
// mode, a pop-up; only an Escape that nothing else takes closes the window.
TEST_F(MainWindow, EscapeLeavesMenusAndPopupsBeforeItClosesTheWindow) {
    showactive();
    QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
    ASSERT_EQ(QApplication::activePopupWidget(), menu("FileMI")) << "Alt+F opens the File menu";
    escape();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(window->isVisible());
    escape();  // the menu bar still holds the keyboard
    EXPECT_TRUE(window->isVisible());

    edit("DBXE")->setFocus();
    QContextMenuEvent rightclick(QContextMenuEvent::Mouse, QPoint(2, 2),
                                 edit("DBXE")->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(edit("DBXE"), &rightclick);
    ASSERT_EQ(QApplication::activePopupWidget(), menu("DbxfilePM"));
    escape();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(std::filesystem::exists(dir.file("pellacot.ini")));

    escape();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(readbytes(dir.file("pellacot.ini")), expectedsettings());
}

TEST_F(MainWindow, SettingsSurviveARestart) {
    dir.write("pellacot.ini", "[Output kind]\r\nTxt=0\r\nSeparator=44\r\n[Locations]\r\nFilter=\r\n");
    reopen();
    EXPECT_EQ(text("outputE"), dir.path() + "/Pellacot_Output.csv");
    EXPECT_EQ(status(), "");  // the extension fits the kind
    EXPECT_EQ(window->currentsettings().separator, "44");
    button("FiltersaveB")->click();
    EXPECT_EQ(desktop.texts().back(), "no filter directory???");
}

TEST_F(MainWindow, FailedSettingsWriteIsReportedAndTheWindowStillCloses) {
    std::filesystem::create_directory(dir.file("pellacot.ini"));  // a folder where the file should be
    window->show();
    window->close();
    EXPECT_FALSE(window->isVisible());
    ASSERT_FALSE(desktop.boxes.empty());
    EXPECT_EQ(desktop.boxes.back().text, "Unable to write to " + dir.file("pellacot.ini"));
}

// A right click goes to the pop-up of the nearest control that has one; an
// edit box inside a container shows the container's pop-up, not its editing menu.
TEST_F(MainWindow, ContextHelpOfTheNearestControl) {
    window->show();
    button("addanywayB")->setEnabled(true);  // as after a run: a disabled control gets no clicks
    struct Case {
        const char* clicked;
        bool viewport;
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {"DBXE", false, "&What's this?", contexthelp::dbxfile},
        {"dbxbrowseB", false, "&What's this?", contexthelp::dbxfile},
        {"DbxGB", false, "&What's this?", contexthelp::dbxfile},
        {"addfilteritemB", false, "&What's this?", contexthelp::filteritems},
        {"filteritemtoaddE", false, "&What's this?", contexthelp::filteritems},
        {"filteritemsLB", true, "&What's this?", contexthelp::filteritems},
        {"doublesCB", false, "&What's this?", contexthelp::excludegroup},
        {"longerE", false, "&What's this?", contexthelp::excludegroup},
        {"FilternameL", false, "&What's this?", contexthelp::excludegroup},
        {"stdfilterB", false, "&What's this?", contexthelp::standardbutton},
        {"deffilterB", false, "&What's this?", contexthelp::defaultbutton},
        {"FilterSaveStdB", false, "&What's this", contexthelp::savestandardbutton},
        {"FiltersaveB", false, "&What's this?", contexthelp::savebutton},
        {"filternameE", false, "&What's this?", contexthelp::filtername},
        {"outputE", false, "&What's this?", contexthelp::outputfile},
        {"foundLB", true, "&What's this?", contexthelp::outputpage},
        {"excludedLB", true, "&What's this?", contexthelp::outputpage},
        {"RunB", false, "&What's this?", contexthelp::outputpage},
        {"outputPB", false, "&What's this?", contexthelp::outputpage},
        {"addanywayB", false, "&What's this?", contexthelp::addanyway},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        QWidget* w = control(c.clicked);
        if (c.viewport) w = qobject_cast<QAbstractItemView*>(w)->viewport();
        const auto [caption, shown] = rightclick(w, desktop);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(shown, c.text);
    }
}

TEST_F(MainWindow, QuickHelpLinesJoinedByLineFeedCarriageReturn) {
    action("Quickhelp1")->trigger();
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes[0].kind, BoxKind::plain);
    const std::string& text = desktop.boxes[0].text;
    EXPECT_EQ(text.find("- In the menu choose \"file\", then \"DBX\" and browse"), 0u);
    EXPECT_NE(text.find("an output-file!\n\r\n\r- Watch the status bar"), std::string::npos);
    EXPECT_NE(text.find("hit the \"run\" button... ."), std::string::npos);
    EXPECT_NE(text.find(std::string("fly to our site ") + websiteaddress + "\n\r\n\r"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 9);
    // After the eight lines: what the modes of the Options menu do.
    const std::string modes = text.substr(text.rfind('\r') + 1);
    for (const char* said : {"Options > Contacts", "every <address>", "People only", "owner"})
        EXPECT_NE(modes.find(said), std::string::npos) << said;
}

TEST_F(MainWindow, HelpAndWebsiteGoToTheShell) {
    action("Contents1")->trigger();
    action("Gotowebsite1")->trigger();
    ASSERT_EQ(desktop.opened.size(), 2u);
    EXPECT_EQ(desktop.opened[0], "pellacot.html");  // no manual beside the program here
    EXPECT_EQ(desktop.opened[1], websiteaddress);
    dir.write("pellacot.html", "<html></html>");
    action("Contents1")->trigger();
    EXPECT_EQ(desktop.opened[2], dir.file("pellacot.html"));
}

// Without a program to open files and web addresses (no launcher, common
// on Linux), each request says so in a box that gives the full path or the
// address, so the user can open it themselves; with one, no box appears.
TEST_F(MainWindow, WhatNothingCanOpenIsToldWithWhereItIs) {
    const std::string manual = (std::filesystem::current_path() / "pellacot.html").string();
    const std::string output = text("outputE");
    ASSERT_FALSE(output.empty());
    struct Case {
        std::function<void()> ask;
        std::string where;
    } const cases[] = {
        {[&] { action("Contents1")->trigger(); }, manual},
        {[&] { action("Gotowebsite1")->trigger(); }, websiteaddress},
        {[&] { QTest::mouseDClick(control("FoundL"), Qt::LeftButton); }, output},
    };
    for (const bool launches : {true, false}) {
        for (const Case& c : cases) {
            desktop.launches = launches;
            desktop.boxes.clear();
            c.ask();
            if (launches) {
                EXPECT_TRUE(desktop.boxes.empty()) << c.where;
                continue;
            }
            ASSERT_EQ(desktop.boxes.size(), 1u) << c.where;
            EXPECT_EQ(desktop.boxes[0].buttons, Buttons::ok);
            EXPECT_NE(desktop.boxes[0].text.find("You can open it yourself"), std::string::npos);
            EXPECT_NE(desktop.boxes[0].text.find(c.where), std::string::npos) << desktop.boxes[0].text;
        }
    }
}

TEST_F(MainWindow, MailboxChoice) {
    action("DBXBrowseMI")->trigger();  // cancelled
    EXPECT_EQ(text("DBXE"), "");
    ASSERT_EQ(desktop.filerequests.size(), 1u);
    EXPECT_EQ(desktop.filerequests[0].filters.at(0).first, "Outlook Express archive files (*.dbx)");

    desktop.files.push_back(dir.file("a.dbx"));
    button("dbxbrowseB")->click();
    EXPECT_EQ(text("DBXE"), dir.file("a.dbx"));
    desktop.files.push_back(dir.file("b.dbx"));
    action("DBXBrowseMI")->trigger();
    EXPECT_EQ(readbytes(dir.file("dbx.his")), dir.file("b.dbx") + "\r\n" + dir.file("a.dbx") + "\r\n");

    historyentry("SelectDBX1", dir.file("a.dbx"))->trigger();
    EXPECT_EQ(text("DBXE"), dir.file("a.dbx"));
    EXPECT_EQ(readbytes(dir.file("dbx.his")), dir.file("a.dbx") + "\r\n" + dir.file("b.dbx") + "\r\n");
}

// The byte scan reads .dbx files or any file; contacts mode offers the mail
// files it reads first, and takes a folder (a store, a profile, a Maildir).
TEST_F(MainWindow, MailboxChoiceOffersWhatTheModeReads) {
    action("DBXBrowseMI")->trigger();
    action("ContactsMI")->trigger();
    action("DBXBrowseMI")->trigger();
    ASSERT_EQ(desktop.filerequests.size(), 2u);
    const FileDialogRequest& bytes = desktop.filerequests[0];
    const FileDialogRequest& contacts = desktop.filerequests[1];
    EXPECT_EQ(bytes.filters,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Outlook Express archive files (*.dbx)", "*.dbx"}, {"All files (*.*)", "*"}}));
    EXPECT_FALSE(bytes.acceptfolder);
    ASSERT_EQ(contacts.filters.size(), 3u);
    for (const char* name :
         {"a.dbx", "b.pst", "c.OST", "d.mbox", "e.mbx", "f.eml", "g.emlx", "h.msg", "Inbox"})
        EXPECT_TRUE(matchesfilepatterns(name, contacts.filters[0].second)) << name;
    EXPECT_FALSE(matchesfilepatterns("Inbox.msf", contacts.filters[0].second));
    EXPECT_EQ(contacts.filters[1], bytes.filters[0]);
    EXPECT_EQ(contacts.filters[2], bytes.filters[1]);
    EXPECT_TRUE(contacts.acceptfolder);

    desktop.files.push_back(dir.path());
    action("DBXBrowseMI")->trigger();
    EXPECT_EQ(text("DBXE"), dir.path());
}

TEST_F(MainWindow, FirstShowVisitsEveryPageAndReturns) {
    int visits = 0;
    auto* pages = control<QTabWidget>("PageControl1");
    QObject::connect(pages, &QTabWidget::currentChanged, window.get(), [&](int) { ++visits; });
    window->show();
    EXPECT_EQ(visits, 2);  // to "Output" and back
    EXPECT_EQ(pages->currentIndex(), 0);
    window->hide();
    window->show();
    EXPECT_EQ(visits, 2);
}

TEST_F(MainWindow, TabOrderOfTheInputPage) {
    const char* const order[] = {"DBXE",           "dbxbrowseB",  "FilteritemsCB", "filteritemtoaddE",
                                 "addfilteritemB", "RemoveB",     "filteritemsLB", "stdfilterB",
                                 "deffilterB",     "doublesCB",   "longerCB",      "longerE",
                                 "FilterSaveStdB", "filternameE", "FiltersaveB",   "outputE"};
    QWidget* w = control(order[0]);
    for (std::size_t i = 1; i < std::size(order); ++i) {
        w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus) w = w->nextInFocusChain();
        EXPECT_EQ(ss(w->objectName()), order[i]) << "after " << order[i - 1];
    }
}

TEST_F(MainWindow, AboutBox) {
    auto* about = control<TAboutF>("AboutF");
    auto* memo = named<QPlainTextEdit>(about, "aboutM");
    EXPECT_EQ(about->windowTitle(), "About...");
    EXPECT_EQ(named<QLabel>(about, "ProgramL")->text(), "Pellacot");
    EXPECT_EQ(named<QLabel>(about, "VersionL")->text(), "Version 2.1");
    EXPECT_TRUE(memo->isReadOnly());
    const QString lines = memo->toPlainText();
    EXPECT_TRUE(lines.contains(qs(dir.file("pellacot.ini"))));
    // Everything it writes, the modes, and the licence the program ships with.
    for (const char* said : {"autoremove.tmp", "the files you export", "Modes (Options menu)",
                             "contacts:", "people", "GPL-3.0-or-later"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(said))) << said;
    EXPECT_FALSE(lines.contains("MIT"));

    // Escape from the memo ends the dialog; a second showing has the same lines.
    about->show();
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(about->result(), QDialog::Rejected);
    QTest::keyClick(memo, Qt::Key_X);
    about->show();
    EXPECT_EQ(memo->toPlainText(), lines);
    named<QPushButton>(about, "CloseB")->click();
    EXPECT_EQ(about->result(), QDialog::Accepted);
}

// The window and the About box show the program's icon from one place;
// a test resource stands in for the program's own.
TEST_F(MainWindow, TheApplicationIconOnTheWindowAndTheAboutBox) {
    const QIcon icon = applicationicon();
    ASSERT_FALSE(icon.isNull()) << "the icon resources are missing";
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(window->windowIcon().pixmap(32).toImage(), icon.pixmap(32).toImage());
    auto* about = control<TAboutF>("AboutF");
    const QPixmap picture = named<QLabel>(about, "IconImage")->pixmap();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.toImage(), icon.pixmap(picture.size()).toImage());
    EXPECT_FALSE(about->windowIcon().isNull());
}

// Only the window's own surface, the margins around the pages, clears the
// status text: labels, group boxes and empty page areas pass their clicks to
// the window as well, and must not.
TEST_F(MainWindow, OnlyAClickOnTheBareWindowClearsTheStatusText) {
    window->show();
    struct Case {
        const char* widget;
        QPoint at;
    };
    const Case kept[] = {
        {"FilternameL", {3, 3}},  // a label
        {"DbxGB", {12, 4}},       // the group box title
        {"ExcludeGB", {5, 5}},    // the group box's frame
        {"TabSheet1", {3, 3}},    // the page around its group boxes
        {"DBXE", {3, 3}},         // a control takes its own clicks
    };
    for (const Case& c : kept) {
        SCOPED_TRACE(c.widget);
        window->setstatus("kept");
        QTest::mouseClick(control(c.widget), Qt::LeftButton, {}, c.at);
        EXPECT_EQ(status(), "kept");
    }
    window->setstatus("something to clear");
    QTest::mouseClick(window->centralWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(status(), "");
}

TEST_F(MainWindow, ALongStatusTextEndsInAnEllipsisWithTheWholeTextInItsTooltip) {
    window->show();
    auto* bar = control<StatusText>("Stb1");
    const std::string longtext =
        "End of searching! It took 0 hours, 0 minutes, 1 seconds, 234 ms. Found 123456 addresses. Open "
        "output "
        "file to check results. " +
        std::string(300, 'x');
    window->setstatus(longtext);
    EXPECT_EQ(status(), longtext);
    EXPECT_TRUE(bar->text().endsWith(QChar(0x2026))) << ss(bar->text());
    EXPECT_LT(bar->text().size(), static_cast<qsizetype>(longtext.size()));
    EXPECT_EQ(ss(bar->toolTip()), longtext);
    EXPECT_EQ(ss(bar->accessibleName()), longtext);
    EXPECT_LE(bar->fontMetrics().horizontalAdvance(bar->text()), bar->contentsRect().width());

    window->setstatus("Sorted and output file rewritten");
    EXPECT_EQ(bar->text(), "Sorted and output file rewritten");
    EXPECT_EQ(bar->toolTip(), "");
}

// Every control of the Input page that takes input tells what it does in a tooltip.
TEST_F(MainWindow, TheInputPagesControlsHaveTooltips) {
    int controls = 0;
    for (QWidget* w : control("TabSheet1")->findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) &&
            !qobject_cast<QListWidget*>(w))
            continue;
        if (w->objectName().isEmpty()) continue;  // the parts Qt builds inside controls
        ++controls;
        EXPECT_FALSE(w->toolTip().isEmpty()) << ss(w->objectName());
    }
    EXPECT_GT(controls, 10);
}

TEST_F(MainWindow, ControlsWithoutAVisibleNameHaveAnAccessibleName) {
    auto* sep = control<TsepF>("sepF");
    struct Case {
        QWidget* widget;
        const char* name;
    };
    const Case cases[] = {
        {control("filteritemtoaddE"), "Specific item to add"},
        {control("longerE"), "Length limit in characters"},
        {control("filteritemsLB"), "Specific items"},
        {control("foundLB"), "Found (added to output-file)"},
        {control("excludedLB"), "Excluded"},
        {named(sep, "sephelpB"), "Separator help"},
        {named(sep, "csvhelpB"), "Output kind help"},
        {control("outputPB"), "Progress of the run"},
        {control("Panel1"), "Exclude Filter: specific items"},
        {control("Panel2"), "Exclude Filter: length limit"},
        {named<QWidget>(control("AboutF"), "IconImage"), "Pellacot icon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(ss(accessible->text(QAccessible::Name)), c.name);
    }
}
