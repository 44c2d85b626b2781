#include "windowfixture.hpp"

#include "ui/sepdialog.hpp"

#include <QCheckBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <filesystem>

using namespace pellacot;
using namespace pellacot::testing;

namespace {

class WindowRun : public WindowTest {
protected:
    // Runs on a mailbox holding the given bytes; the closing question gets `closing`.
    void run(const std::string& mailbox, Answer closing = Answer::yes) {
        window->DBXE->setText(qs(dir.write("mail.dbx", mailbox)));
        desktop.answers.push_back(closing);
        window->RunB->click();
    }
    std::string output() const { return readbytes(dir.file("Pellacot_Output.txt")).value_or("<no output file>"); }
};

}  // namespace

TEST_F(WindowRun, HarvestFillsTheListsAndTheFile) {
    run("From: <Ann@Example.org>\r\nTo: <bob@example.org>, "
        "<ann@example.org>\r\n<a-very-long-address-indeed@example.org>");
    EXPECT_EQ(texts(window->foundLB), (std::vector<std::string>{"ann@example.org", "bob@example.org"}));
    EXPECT_EQ(texts(window->excludedLB), std::vector<std::string>{"a-very-long-address-indeed@example.org"});
    EXPECT_EQ(output(), "E-mail Address\r\nann@example.org\r\nbob@example.org\r\n");
    EXPECT_EQ(status().rfind("End of searching! It took 0 hours, 0 minutes, ", 0), 0u) << status();
    EXPECT_NE(status().find(". Found 2 addresses. Open output file to check results."), std::string::npos);
    EXPECT_EQ(desktop.beeps, 1);
    EXPECT_TRUE(desktop.opened.empty());
    // Finished: only Clear all brings Run back.
    EXPECT_FALSE(window->RunB->isEnabled());
    EXPECT_FALSE(window->CancelB->isEnabled());
    EXPECT_TRUE(window->sortB->isEnabled());
    EXPECT_TRUE(window->addanywayB->isEnabled());
    EXPECT_TRUE(window->ClearoutputB->isEnabled());
    EXPECT_TRUE(window->TabSheet1->isEnabled());
    EXPECT_TRUE(window->FileMI->menuAction()->isEnabled());
    EXPECT_FALSE(window->running());
    EXPECT_EQ(window->outputPB->value(), window->outputPB->maximum());
    EXPECT_FALSE(std::filesystem::exists(dir.file("autoremove.tmp")));
    // The run put its paths into the histories.
    EXPECT_EQ(readbytes(dir.file("dbx.his")), dir.file("mail.dbx") + "\r\n");
    EXPECT_EQ(readbytes(dir.file("output.his")), dir.file("Pellacot_Output.txt") + "\r\n");
    EXPECT_EQ(readbytes(dir.file("output2.his")), dir.file("Pellacot_Output.txt") + "\r\n");

    window->ClearoutputB->click();
    EXPECT_EQ(window->foundLB->count(), 0);
    EXPECT_EQ(window->excludedLB->count(), 0);
    EXPECT_TRUE(window->RunB->isEnabled());
    EXPECT_FALSE(window->sortB->isEnabled());
    EXPECT_EQ(window->outputPB->value(), 0);
    EXPECT_EQ(output(), "E-mail Address\r\nann@example.org\r\nbob@example.org\r\n");
}

TEST_F(WindowRun, NoToTheClosingQuestionOpensTheOutputFileNamedNow) {
    run("<x@y.zz>", Answer::no);
    EXPECT_EQ(desktop.opened, std::vector<std::string>{dir.file("Pellacot_Output.txt")});
}

TEST_F(WindowRun, OverwriteNoTouchesNothing) {
    dir.write("Pellacot_Output.txt", "keep me");
    window->DBXE->setText(qs(dir.write("mail.dbx", "<x@y.zz>")));
    desktop.answers.push_back(Answer::no);
    window->RunB->click();
    EXPECT_EQ(output(), "keep me");
    EXPECT_TRUE(window->RunB->isEnabled());
    EXPECT_EQ(desktop.boxes.at(0).kind, BoxKind::warning);
    EXPECT_EQ(readbytes(dir.file("output.his")), dir.file("Pellacot_Output.txt") + "\r\n");
}

TEST_F(WindowRun, FailureBeforeTheScanLeavesTheWindowReady) {
    window->outputE->setText(qs(dir.file("missing/out.txt")));
    window->DBXE->setText(qs(dir.write("mail.dbx", "<x@y.zz>")));
    window->RunB->click();
    EXPECT_EQ(desktop.texts().back(),
              "Error: Unable to write to output-file: " + dir.file("missing/out.txt") +
                  "... please enter a valid path... see input data!");
    EXPECT_TRUE(window->RunB->isEnabled());
    EXPECT_FALSE(window->sortB->isEnabled());
    EXPECT_TRUE(window->TabSheet1->isEnabled());
    EXPECT_FALSE(window->running());
}

TEST_F(WindowRun, NonNumericLengthLimitIsAnInputCheck) {
    window->longerE->setText("3x");
    window->DBXE->setText(qs(dir.write("mail.dbx", "<x@y.zz>")));
    window->RunB->click();
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes[0].kind, BoxKind::plain);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Pellacot_Output.txt")));
    EXPECT_TRUE(window->RunB->isEnabled());
}

TEST_F(WindowRun, MalformedSeparatorEndsTheProgramWithoutSaving) {
    dir.write("pellacot.ini", "[Output kind]\r\nSeparator=1&2&3\r\n");
    reopen();
    window->show();
    run("<x@y.zz>");
    EXPECT_EQ(desktop.fatalquits, 1);
    EXPECT_EQ(desktop.texts().back(), "The ini-file been messed up! Please delete it from program folder.");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(readbytes(dir.file("pellacot.ini")), "[Output kind]\r\nSeparator=1&2&3\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("Pellacot_Output.txt")));
}

TEST_F(WindowRun, AddAnywayAfterSortTakesItsSortedPlaceButGoesToTheEndOfTheFile) {
    window->FilteritemsCB->setChecked(true);
    window->filteritemsLB->addItem("zed");
    run("<mike@x.org> <zed@x.org> <alpha@x.org> <zed@x.org>");
    window->sortBClick();
    EXPECT_EQ(status(), "Sorted and output file rewritten");
    EXPECT_FALSE(window->sortB->isEnabled());
    EXPECT_EQ(output(), "alpha@x.org\r\nmike@x.org\r\n");

    window->excludedLB->item(0)->setSelected(true);
    window->addanywayBClick();
    EXPECT_EQ(status(), "zed@x.org added to output-file " + dir.file("Pellacot_Output.txt"));
    EXPECT_EQ(texts(window->foundLB), (std::vector<std::string>{"alpha@x.org", "mike@x.org", "zed@x.org"}));
    EXPECT_EQ(texts(window->excludedLB), std::vector<std::string>{"zed@x.org"});
    // The same address twice: no doubles check.
    window->excludedLB->item(0)->setSelected(true);
    window->addanywayBClick();
    EXPECT_EQ(output(), "alpha@x.org\r\nmike@x.org\r\nzed@x.org\r\nzed@x.org\r\n");
    EXPECT_EQ(window->excludedLB->count(), 0);
}

TEST_F(WindowRun, AddAnywayFailures) {
    window->FilteritemsCB->setChecked(true);
    window->filteritemsLB->addItem("zed");
    run("<zed@x.org>");
    desktop.boxes.clear();
    window->addanywayBClick();  // nothing selected
    EXPECT_EQ(desktop.texts(), std::vector<std::string>{"List index out of bounds (-1)"});
    EXPECT_EQ(window->excludedLB->count(), 1);

    std::filesystem::remove(dir.file("Pellacot_Output.txt"));
    window->excludedLB->item(0)->setSelected(true);
    window->addanywayBClick();
    EXPECT_EQ(desktop.texts().back(),
              "Error: Unable to add to output-file: " + dir.file("Pellacot_Output.txt"));
    EXPECT_EQ(window->excludedLB->count(), 1);
    EXPECT_EQ(window->foundLB->count(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Pellacot_Output.txt")));
}

TEST_F(WindowRun, SortWithNothingFoundWritesAnEmptyFile) {
    run("no addresses here");
    EXPECT_NE(status().find("Found 0 addresses."), std::string::npos);
    EXPECT_EQ(output(), "E-mail Address\r\n");
    window->sortBClick();
    EXPECT_EQ(output(), "");
}

TEST_F(WindowRun, SortFailureKeepsTheListSortedAndSortEnabled) {
    run("<b@x.org> <a@x.org>");
    window->outputE->setText(qs(dir.file("missing/out.txt")));
    const std::string before = status();
    window->sortBClick();
    EXPECT_EQ(desktop.texts().back(), "Cannot create file " + dir.file("missing/out.txt"));
    EXPECT_EQ(texts(window->foundLB), (std::vector<std::string>{"a@x.org", "b@x.org"}));
    EXPECT_TRUE(window->sortB->isEnabled());
    EXPECT_EQ(status(), before);
}

TEST_F(WindowRun, ExtensionWarningFollowsTheKind) {
    struct Case {
        const char* path;
        const char* warning;
    };
    const Case cases[] = {
        {"/tmp/a.TXT", "Warning: txt-file set in options, please use correct extension"},
        {"/tmp/a", "Warning: txt-file set in options, please use correct extension"},
        {"/tmp/a.csv", "Warning: txt-file set in options, please use correct extension"},
        {"/tmp/a.txt", ""},
        {"/tmp/x.txt/a", "Warning: txt-file set in options, please use correct extension"},
    };
    for (const Case& c : cases) {
        window->outputE->setText(qs(c.path));
        EXPECT_EQ(status(), c.warning) << c.path;
    }
}

TEST_F(WindowRun, OutputChoiceAndOpen) {
    desktop.files.push_back(dir.file("chosen.txt"));
    window->outputselectBrowseMIClick();
    EXPECT_EQ(desktop.filerequests.back().title, "Select output file...");
    EXPECT_TRUE(desktop.filerequests.back().acceptnewname);
    EXPECT_EQ(ss(window->outputE->text()), dir.file("chosen.txt"));

    desktop.files.push_back(dir.file("other.txt"));
    window->outopenbrowseMIClick();
    EXPECT_EQ(desktop.filerequests.back().title, "Select output file to open...");
    EXPECT_EQ(ss(window->outputE->text()), dir.file("chosen.txt"));
    EXPECT_EQ(desktop.opened, std::vector<std::string>{dir.file("other.txt")});
    EXPECT_EQ(readbytes(dir.file("output.his")),
              dir.file("other.txt") + "\r\n" + dir.file("chosen.txt") + "\r\n");
    EXPECT_EQ(readbytes(dir.file("output2.his")),
              dir.file("other.txt") + "\r\n" + dir.file("chosen.txt") + "\r\n");

    window->MYoutputhistory2itemclicked(dir.file("chosen.txt"));
    EXPECT_EQ(desktop.opened.back(), dir.file("chosen.txt"));
    EXPECT_EQ(ss(window->outputE->text()), dir.file("chosen.txt"));
    EXPECT_EQ(readbytes(dir.file("output.his")),
              dir.file("chosen.txt") + "\r\n" + dir.file("other.txt") + "\r\n");

    window->FoundLDblClick();
    EXPECT_EQ(desktop.opened.back(), dir.file("chosen.txt"));
}

TEST_F(WindowRun, OutputFolderChoice) {
    desktop.folders.push_back(std::string("/"));
    desktop.answers.push_back(Answer::yes);
    window->Outputfolder1Click();
    EXPECT_EQ(window->currentsettings().outputfolder, "");
    EXPECT_EQ(ss(window->outputE->text()), "/Pellacot_Output.txt");
    EXPECT_EQ(status(), "Path for output file overwritten in input sheet.");
    EXPECT_EQ(desktop.boxes.back().text,
              "I try to align the output file path in the input sheet with the chosen folder?");

    // The folder the path already names, in other letter case: no question.
    std::filesystem::create_directory(dir.file("Out"));
    window->outputE->setText(qs(dir.file("out/list.txt")));
    desktop.boxes.clear();
    desktop.folders.push_back(dir.file("OUT"));
    window->Outputfolder1Click();
    EXPECT_TRUE(desktop.boxes.empty());
    EXPECT_EQ(window->currentsettings().outputfolder, dir.file("OUT"));

    // Cancel changes nothing and keeps the status text naming the folder.
    window->Outputfolder1Click();
    EXPECT_EQ(status(), "Actual output directory is: " + dir.file("OUT"));
}

namespace {

std::string manyaddresses(int count) {
    std::string mail;
    for (int i = 0; i < count; ++i) mail += "To: <user" + std::to_string(i) + "@example.org>\r\n";
    return mail;
}

}  // namespace

TEST_F(WindowRun, CancelDuringTheScanKeepsWhatWasKept) {
    window->show();
    QTimer::singleShot(0, window.get(), [this] {
        ASSERT_TRUE(window->CancelB->isEnabled());
        ASSERT_TRUE(window->running());
        window->CancelB->click();
        // Cancel unlocks the window at once, before the scan has noticed it.
        EXPECT_TRUE(window->TabSheet1->isEnabled());
        EXPECT_FALSE(window->running());
    });
    run(manyaddresses(20000));
    EXPECT_EQ(status(), "Cancelled searching!! Open output file to check results.");
    EXPECT_EQ(desktop.beeps, 0);
    EXPECT_TRUE(desktop.boxes.empty());
    const int kept = window->foundLB->count();
    EXPECT_LT(kept, 20000);
    std::string expected = "E-mail Address\r\n";
    for (const auto& address : texts(window->foundLB)) expected += address + "\r\n";
    EXPECT_EQ(output(), expected);
    EXPECT_FALSE(std::filesystem::exists(dir.file("autoremove.tmp")));
    EXPECT_TRUE(window->ClearoutputB->isEnabled());
    EXPECT_FALSE(window->RunB->isEnabled());
    EXPECT_TRUE(window->FileMI->menuAction()->isEnabled());
}

TEST_F(WindowRun, ClosingTheWindowDuringARunCancelsItThenCloses) {
    window->show();
    QTimer::singleShot(0, window.get(), [this] {
        window->close();
        EXPECT_TRUE(window->isVisible());  // not until the run has ended
    });
    run(manyaddresses(20000));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(desktop.boxes.empty());
    EXPECT_TRUE(std::filesystem::exists(dir.file("pellacot.ini")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("autoremove.tmp")));
    EXPECT_EQ(status(), "Closing program...");
}

TEST_F(WindowRun, OutputKindSavedChangesTheSettingsAndTheExtension) {
    QTimer::singleShot(0, window.get(), [this] {
        window->sepF->csvRB->click();
        window->sepF->savesepB->click();
    });
    window->OutputsepMIClick();
    EXPECT_FALSE(window->currentsettings().txt);
    EXPECT_EQ(window->currentsettings().separator, "13&10");
    EXPECT_EQ(ss(window->outputE->text()), dir.path() + "/Pellacot_Output.csv");
    EXPECT_EQ(status(), "");

    QTimer::singleShot(0, window.get(), [this] {
        window->sepF->txtRB->click();
        window->sepF->headerCB->setChecked(false);
        window->sepF->cancelsepopt->click();
    });
    window->OutputsepMIClick();
    EXPECT_FALSE(window->currentsettings().txt);
    EXPECT_TRUE(window->currentsettings().header);
    EXPECT_EQ(ss(window->outputE->text()), dir.path() + "/Pellacot_Output.csv");
}

TEST_F(WindowRun, MalformedSeparatorAtTheOutputKindDialogEndsTheProgram) {
    dir.write("pellacot.ini", "[Output kind]\r\nSeparator=&10\r\n");
    reopen();
    window->show();
    window->OutputsepMIClick();
    EXPECT_EQ(desktop.fatalquits, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(readbytes(dir.file("pellacot.ini")), "[Output kind]\r\nSeparator=&10\r\n");
}
