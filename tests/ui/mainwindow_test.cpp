#include "ui/aboutdialog.hpp"
#include "ui/contexthelp.hpp"
#include "ui/mycustomhistory.hpp"
#include "windowfixture.hpp"

#include <QAction>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTest>

#include <filesystem>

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
};

}  // namespace

TEST_F(MainWindow, StartState) {
    EXPECT_EQ(window->windowTitle(), "Pellacot");
    EXPECT_EQ(window->minimumSize(), QSize(640, 476));
    EXPECT_EQ(window->PageControl1->currentWidget(), window->TabSheet1);
    EXPECT_TRUE(window->RunB->isEnabled());
    EXPECT_FALSE(window->CancelB->isEnabled());
    EXPECT_FALSE(window->sortB->isEnabled());
    EXPECT_FALSE(window->ClearoutputB->isEnabled());
    EXPECT_FALSE(window->addanywayB->isEnabled());
    EXPECT_FALSE(window->running());
    // First start: default folders, the default filter, the proposed names.
    EXPECT_EQ(ss(window->outputE->text()), dir.path() + "/Pellacot_Output.txt");
    EXPECT_EQ(ss(window->filternameE->text()), "MyFilter");
    EXPECT_FALSE(window->FilteritemsCB->isChecked());
    EXPECT_TRUE(window->doublesCB->isChecked());
    EXPECT_TRUE(window->longerCB->isChecked());
    EXPECT_EQ(window->longerE->text(), "35");
    EXPECT_EQ(window->filteritemsLB->count(), 0);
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
    EXPECT_EQ(window->DBXfolder1->shortcut(), QKeySequence("Ctrl+D"));
    EXPECT_EQ(window->Filterfolder1->shortcut(), QKeySequence("Ctrl+F"));
    EXPECT_EQ(window->Outputfolder1->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(window->OutputsepMI->shortcut(), QKeySequence("Ctrl+K"));
    EXPECT_EQ(window->Contents1->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(window->OutputsepMI->text(), "Output &kind...");
    EXPECT_EQ(window->FilterSelectMI->title(), "Selec&t");
}

TEST_F(MainWindow, HintsOfTheMenusGoToTheStatusBar) {
    QStatusTipEvent options(window->OptionsMI->menuAction()->statusTip());
    QApplication::sendEvent(window.get(), &options);
    EXPECT_EQ(status(), "Entering options menu...");
    QStatusTipEvent folder(window->DBXfolder1->statusTip());
    QApplication::sendEvent(window.get(), &folder);
    EXPECT_EQ(status(), "");
    EXPECT_EQ(window->FileMI->menuAction()->statusTip(), "Entering file menu...");
    EXPECT_EQ(window->Help1->menuAction()->statusTip(), "Entering help menu...");
    EXPECT_EQ(window->ExitMI->statusTip(), "Exits the program");
    window->displayhint("short|long part");
    EXPECT_EQ(status(), "long part");
}

TEST_F(MainWindow, DisabledMenusKeepTheirShortcutsDead) {
    showactive();
    window->disableitems();
    EXPECT_FALSE(window->FileMI->menuAction()->isEnabled());
    EXPECT_FALSE(window->OptionsMI->menuAction()->isEnabled());
    EXPECT_FALSE(window->ExitMI->isEnabled());
    EXPECT_FALSE(window->TabSheet1->isEnabled());
    EXPECT_TRUE(window->Help1->menuAction()->isEnabled());
    EXPECT_TRUE(window->AboutMI->isEnabled());
    EXPECT_TRUE(window->TabSheet2->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(desktop.folderrequests.empty());

    window->enableitems();
    EXPECT_TRUE(window->FileMI->menuAction()->isEnabled());
    EXPECT_TRUE(window->TabSheet1->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(desktop.folderrequests, std::vector<std::string>{"Search DBX directory"});
    EXPECT_EQ(status(), "Actual DBX directory is: <none specified>");
}

TEST_F(MainWindow, EscapeClosesAndSavesUnlessARunGoesOn) {
    showactive();
    window->flags().running = true;
    QTest::keyClick(window->DBXE, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(std::filesystem::exists(dir.file("pellacot.ini")));

    window->flags().running = false;
    QTest::keyClick(window->DBXE, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(readbytes(dir.file("pellacot.ini")),
              "[Locations]\r\nDbx=\r\nFilter=" + dir.path() + "\r\nOutput=" + dir.path() +
                  "\r\n[Output kind]\r\nTxt=1\r\nHeader=1\r\nSeparator=13&10\r\n");
}

TEST_F(MainWindow, SettingsSurviveARestart) {
    dir.write("pellacot.ini", "[Output kind]\r\nTxt=0\r\nSeparator=44\r\n[Locations]\r\nFilter=\r\n");
    reopen();
    EXPECT_EQ(ss(window->outputE->text()), dir.path() + "/Pellacot_Output.csv");
    EXPECT_EQ(status(), "");  // the extension fits the kind
    EXPECT_EQ(window->currentsettings().separator, "44");
    window->FiltersaveBClick();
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

TEST_F(MainWindow, ContextHelpOfTheNearestControl) {
    struct Case {
        QWidget* clicked;
        const char* text;
    };
    const Case cases[] = {
        {window->DBXE, contexthelp::dbxfile},
        {window->dbxbrowseB, contexthelp::dbxfile},
        {window->addfilteritemB, contexthelp::filteritems},
        {window->filteritemsLB->viewport(), contexthelp::filteritems},
        {window->doublesCB, contexthelp::excludegroup},
        {window->longerE, contexthelp::excludegroup},
        {window->stdfilterB, contexthelp::standardbutton},
        {window->deffilterB, contexthelp::defaultbutton},
        {window->FilterSaveStdB, contexthelp::savestandardbutton},
        {window->FiltersaveB, contexthelp::savebutton},
        {window->filternameE, contexthelp::filtername},
        {window->outputE, contexthelp::outputfile},
        {window->foundLB, contexthelp::outputpage},
        {window->excludedLB->viewport(), contexthelp::outputpage},
        {window->RunB, contexthelp::outputpage},
        {window->addanywayB, contexthelp::addanyway},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked->metaObject()->className());
        EXPECT_EQ(contexthelptext(c.clicked), c.text);
    }
    EXPECT_EQ(window->contexthelpfor(window->FilterSaveStdB)->actions().first()->text(), "&What's this");
    EXPECT_EQ(window->contexthelpfor(window->FiltersaveB)->actions().first()->text(), "&What's this?");
}

TEST_F(MainWindow, RightClickInAnEditBoxOpensTheContainersPopup) {
    window->show();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), window->DBXE->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(window->DBXE, &event);
    QMenu* menu = window->contexthelpfor(window->DbxGB);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

TEST_F(MainWindow, QuickHelpLinesJoinedByLineFeedCarriageReturn) {
    window->Quickhelp1Click();
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes[0].kind, BoxKind::plain);
    const std::string& text = desktop.boxes[0].text;
    EXPECT_EQ(text.find("- In the menu choose \"file\", then \"DBX\" and browse"), 0u);
    EXPECT_NE(text.find("an output-file!\n\r\n\r- Watch the status bar"), std::string::npos);
    EXPECT_NE(text.find("hit the \"run\" button... ."), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - std::string(websiteaddress).size()), websiteaddress);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 7);
}

TEST_F(MainWindow, HelpAndWebsiteGoToTheShell) {
    window->Contents1Click();
    window->Gotowebsite1Click();
    ASSERT_EQ(desktop.opened.size(), 2u);
    EXPECT_EQ(desktop.opened[0], "pellacot.html");  // no manual beside the program here
    EXPECT_EQ(desktop.opened[1], websiteaddress);
    dir.write("pellacot.html", "<html></html>");
    window->Contents1Click();
    EXPECT_EQ(desktop.opened[2], dir.file("pellacot.html"));
}

TEST_F(MainWindow, MailboxChoice) {
    window->DBXBrowseMIClick();  // cancelled
    EXPECT_EQ(window->DBXE->text(), "");
    ASSERT_EQ(desktop.filerequests.size(), 1u);
    EXPECT_EQ(desktop.filerequests[0].filters.at(0).first, "Outlook Express archive files (*.dbx)");

    desktop.files.push_back(dir.file("a.dbx"));
    window->dbxbrowseBClick();
    EXPECT_EQ(ss(window->DBXE->text()), dir.file("a.dbx"));
    desktop.files.push_back(dir.file("b.dbx"));
    window->DBXBrowseMIClick();
    EXPECT_EQ(readbytes(dir.file("dbx.his")), dir.file("b.dbx") + "\r\n" + dir.file("a.dbx") + "\r\n");

    window->MYdbxhistory1itemclicked(dir.file("a.dbx"));
    EXPECT_EQ(ss(window->DBXE->text()), dir.file("a.dbx"));
    EXPECT_EQ(readbytes(dir.file("dbx.his")), dir.file("a.dbx") + "\r\n" + dir.file("b.dbx") + "\r\n");
}

TEST_F(MainWindow, FirstShowVisitsEveryPageAndReturns) {
    int visits = 0;
    QObject::connect(window->PageControl1, &QTabWidget::currentChanged, window.get(), [&](int) { ++visits; });
    window->show();
    EXPECT_EQ(visits, 2);  // to "Output" and back
    EXPECT_EQ(window->PageControl1->currentIndex(), 0);
    window->hide();
    window->show();
    EXPECT_EQ(visits, 2);
}

TEST_F(MainWindow, AboutBox) {
    TAboutF* about = window->AboutF;
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About...");
    EXPECT_EQ(about->ProgramL->text(), "Pellacot");
    EXPECT_EQ(about->VersionL->text(), "Version 2.1");
    EXPECT_TRUE(about->aboutM->isReadOnly());
    const QString lines = about->aboutM->toPlainText();
    EXPECT_TRUE(lines.contains(qs(dir.file("pellacot.ini"))));

    // Escape from the memo ends the dialog; a second showing has the same lines.
    about->show();
    QTest::keyClick(about->aboutM, Qt::Key_Escape);
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(about->result(), QDialog::Rejected);
    QTest::keyClick(about->aboutM, Qt::Key_X);
    about->show();
    EXPECT_EQ(about->aboutM->toPlainText(), lines);
    about->CloseB->click();
    EXPECT_EQ(about->result(), QDialog::Accepted);
}

TEST_F(MainWindow, AClickOnTheBareWindowClearsTheStatusText) {
    window->show();
    window->setstatus("something to clear");
    QTest::mouseClick(window->TabSheet1, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(status(), "");
    window->setstatus("kept");
    QTest::mouseClick(window->DBXE, Qt::LeftButton);  // a control takes its own clicks
    EXPECT_EQ(status(), "kept");
}
