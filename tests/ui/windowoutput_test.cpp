#include "windowfixture.hpp"

#include "ui/sepdialog.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHelpEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

#include <filesystem>

using namespace pellacot;
using namespace pellacot::testing;

namespace {

class WindowRun : public WindowTest {
protected:
    // Runs on a mailbox holding the given bytes; the closing question gets `closing`.
    void run(const std::string& mailbox, Answer closing = Answer::yes) {
        edit("DBXE")->setText(qs(dir.write("mail.dbx", mailbox)));
        desktop.answers.push_back(closing);
        clickrun();
    }
    // Starts a run on a mailbox of `count` addresses, in lockstep with the
    // window or at its own pace, and waits until it scans.
    void startscanof(int count, bool lockstep);
    QAbstractButton* sep(const char* name) const { return named<QAbstractButton>(control("sepF"), name); }
    std::string output() const {
        return readbytes(dir.file("Pellacot_Output.txt")).value_or("<no output file>");
    }
};

}  // namespace

// On a big mailbox both lists show their addresses while the run goes on,
// not only at its end: looked at from an event the window handles during
// the run, what each list paints has text in it once it holds thousands.
TEST_F(WindowRun, TheListsShowTheirAddressesWhileTheRunGoesOn) {
    std::string mailbox;
    for (int i = 0; i < 120000; ++i) {
        const std::string n = std::to_string(i);
        mailbox += "<a" + n + "@example.org> <a-very-long-address-number-" + n + "@example.org>\r\n";
    }
    window->show();
    control<QTabWidget>("PageControl1")->setCurrentWidget(control("TabSheet2"));
    struct Look {
        int rows = 0;
        bool inked = false;
    };
    std::map<std::string, Look> looks;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!window->running()) return;
        for (const char* name : {"foundLB", "excludedLB"}) {
            EntryListView* l = entries(name);
            if (looks.count(name) != 0 || l->count() < 5000) continue;
            const QImage painted = l->viewport()->grab().toImage();
            const QRgb base = l->palette().color(QPalette::Base).rgb();
            Look look{l->count(), false};
            for (int y = 0; y < painted.height() && !look.inked; ++y)
                for (int x = 0; x < painted.width() && !look.inked; ++x)
                    look.inked = painted.pixel(x, y) != base;
            looks[name] = look;
        }
    });
    probe.start(1);
    run(mailbox);
    probe.stop();
    ASSERT_EQ(entries("foundLB")->count(), 120000);
    for (const char* name : {"foundLB", "excludedLB"}) {
        ASSERT_EQ(looks.count(name), 1u) << name << ": the run ended before the list was looked at";
        EXPECT_TRUE(looks[name].inked) << name << " painted blank while holding " << looks[name].rows;
    }
}

TEST_F(WindowRun, HarvestFillsTheListsAndTheFile) {
    run("From: <Ann@Example.org>\r\nTo: <bob@example.org>, "
        "<ann@example.org>\r\n<a-very-long-address-indeed@example.org>");
    EXPECT_EQ(texts(entries("foundLB")), (std::vector<std::string>{"ann@example.org", "bob@example.org"}));
    EXPECT_EQ(texts(entries("excludedLB")),
              std::vector<std::string>{"a-very-long-address-indeed@example.org"});
    EXPECT_EQ(output(), "E-mail Address\r\nann@example.org\r\nbob@example.org\r\n");
    EXPECT_EQ(status().rfind("End of searching! It took 0 hours, 0 minutes, ", 0), 0u) << status();
    EXPECT_NE(status().find(". Found 2 addresses. Open output file to check results."), std::string::npos);
    EXPECT_EQ(desktop.beeps, 1);
    EXPECT_TRUE(desktop.opened.empty());
    // Finished: only Clear all brings Run back.
    EXPECT_FALSE(button("RunB")->isEnabled());
    EXPECT_FALSE(button("CancelB")->isEnabled());
    EXPECT_TRUE(button("sortB")->isEnabled());
    EXPECT_TRUE(button("addanywayB")->isEnabled());
    EXPECT_TRUE(button("ClearoutputB")->isEnabled());
    EXPECT_TRUE(control("TabSheet1")->isEnabled());
    EXPECT_TRUE(menu("FileMI")->menuAction()->isEnabled());
    EXPECT_FALSE(window->running());
    EXPECT_EQ(progress()->value(), progress()->maximum());
    EXPECT_FALSE(std::filesystem::exists(dir.file("autoremove.tmp")));
    // The run put its paths into the histories.
    EXPECT_EQ(readbytes(dir.file("dbx.his")), dir.file("mail.dbx") + "\r\n");
    EXPECT_EQ(readbytes(dir.file("output.his")), dir.file("Pellacot_Output.txt") + "\r\n");
    EXPECT_EQ(readbytes(dir.file("output2.his")), dir.file("Pellacot_Output.txt") + "\r\n");

    button("ClearoutputB")->click();
    EXPECT_EQ(entries("foundLB")->count(), 0);
    EXPECT_EQ(entries("excludedLB")->count(), 0);
    EXPECT_TRUE(button("RunB")->isEnabled());
    EXPECT_FALSE(button("sortB")->isEnabled());
    EXPECT_EQ(progress()->value(), 0);
    EXPECT_EQ(output(), "E-mail Address\r\nann@example.org\r\nbob@example.org\r\n");
}

TEST_F(WindowRun, NoToTheClosingQuestionOpensTheOutputFileNamedNow) {
    run("<x@y.zz>", Answer::no);
    EXPECT_EQ(desktop.opened, std::vector<std::string>{dir.file("Pellacot_Output.txt")});
}

TEST_F(WindowRun, OverwriteNoTouchesNothing) {
    dir.write("Pellacot_Output.txt", "keep me");
    edit("DBXE")->setText(qs(dir.write("mail.dbx", "<x@y.zz>")));
    desktop.answers.push_back(Answer::no);
    clickrun();
    EXPECT_EQ(output(), "keep me");
    EXPECT_TRUE(button("RunB")->isEnabled());
    EXPECT_EQ(desktop.boxes.at(0).kind, BoxKind::warning);
    EXPECT_EQ(readbytes(dir.file("output.his")), dir.file("Pellacot_Output.txt") + "\r\n");
}

TEST_F(WindowRun, FailureBeforeTheScanLeavesTheWindowReady) {
    edit("outputE")->setText(qs(dir.file("missing/out.txt")));
    edit("DBXE")->setText(qs(dir.write("mail.dbx", "<x@y.zz>")));
    clickrun();
    EXPECT_EQ(desktop.texts().back(),
              "Error: Unable to write to output-file: " + dir.file("missing/out.txt") +
                  "... please enter a valid path... see input data!");
    EXPECT_TRUE(button("RunB")->isEnabled());
    EXPECT_FALSE(button("sortB")->isEnabled());
    EXPECT_TRUE(control("TabSheet1")->isEnabled());
    EXPECT_FALSE(window->running());
}

TEST_F(WindowRun, NonNumericLengthLimitIsAnInputCheck) {
    edit("longerE")->setText("3x");
    edit("DBXE")->setText(qs(dir.write("mail.dbx", "<x@y.zz>")));
    clickrun();
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes[0].kind, BoxKind::plain);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Pellacot_Output.txt")));
    EXPECT_TRUE(button("RunB")->isEnabled());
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
    check("FilteritemsCB")->setChecked(true);
    list("filteritemsLB")->addItem("zed");
    run("<mike@x.org> <zed@x.org> <alpha@x.org> <zed@x.org>");
    button("sortB")->click();
    EXPECT_EQ(status(), "Sorted and output file rewritten");
    EXPECT_FALSE(button("sortB")->isEnabled());
    EXPECT_EQ(output(), "alpha@x.org\r\nmike@x.org\r\n");

    selectrow(entries("excludedLB"), 0);
    button("addanywayB")->click();
    EXPECT_EQ(status(), "zed@x.org added to output-file " + dir.file("Pellacot_Output.txt"));
    EXPECT_EQ(texts(entries("foundLB")),
              (std::vector<std::string>{"alpha@x.org", "mike@x.org", "zed@x.org"}));
    EXPECT_EQ(texts(entries("excludedLB")), std::vector<std::string>{"zed@x.org"});
    // The same address twice: no doubles check.
    selectrow(entries("excludedLB"), 0);
    button("addanywayB")->click();
    EXPECT_EQ(output(), "alpha@x.org\r\nmike@x.org\r\nzed@x.org\r\nzed@x.org\r\n");
    EXPECT_EQ(entries("excludedLB")->count(), 0);
}

TEST_F(WindowRun, AddAnywayFailures) {
    check("FilteritemsCB")->setChecked(true);
    list("filteritemsLB")->addItem("zed");
    run("<zed@x.org>");
    desktop.boxes.clear();
    button("addanywayB")->click();  // nothing selected
    EXPECT_EQ(desktop.texts(), std::vector<std::string>{"List index out of bounds (-1)"});
    EXPECT_EQ(entries("excludedLB")->count(), 1);

    std::filesystem::remove(dir.file("Pellacot_Output.txt"));
    selectrow(entries("excludedLB"), 0);
    button("addanywayB")->click();
    EXPECT_EQ(desktop.texts().back(),
              "Error: Unable to add to output-file: " + dir.file("Pellacot_Output.txt"));
    EXPECT_EQ(entries("excludedLB")->count(), 1);
    EXPECT_EQ(entries("foundLB")->count(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Pellacot_Output.txt")));
}

TEST_F(WindowRun, SortWithNothingFoundWritesAnEmptyFile) {
    run("no addresses here");
    EXPECT_NE(status().find("Found 0 addresses."), std::string::npos);
    EXPECT_EQ(output(), "E-mail Address\r\n");
    button("sortB")->click();
    EXPECT_EQ(output(), "");
}

TEST_F(WindowRun, SortFailureKeepsTheListSortedAndSortEnabled) {
    run("<b@x.org> <a@x.org>");
    edit("outputE")->setText(qs(dir.file("missing/out.txt")));
    const std::string before = status();
    button("sortB")->click();
    EXPECT_EQ(desktop.texts().back(), "Cannot create file " + dir.file("missing/out.txt"));
    EXPECT_EQ(texts(entries("foundLB")), (std::vector<std::string>{"a@x.org", "b@x.org"}));
    EXPECT_TRUE(button("sortB")->isEnabled());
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
        edit("outputE")->setText(qs(c.path));
        EXPECT_EQ(status(), c.warning) << c.path;
    }
}

TEST_F(WindowRun, OutputChoiceAndOpen) {
    desktop.files.push_back(dir.file("chosen.txt"));
    action("outputselectBrowseMI")->trigger();
    EXPECT_EQ(desktop.filerequests.back().title, "Select output file...");
    EXPECT_TRUE(desktop.filerequests.back().acceptnewname);
    EXPECT_EQ(text("outputE"), dir.file("chosen.txt"));

    desktop.files.push_back(dir.file("other.txt"));
    action("outopenbrowseMI")->trigger();
    EXPECT_EQ(desktop.filerequests.back().title, "Select output file to open...");
    EXPECT_EQ(text("outputE"), dir.file("chosen.txt"));
    EXPECT_EQ(desktop.opened, std::vector<std::string>{dir.file("other.txt")});
    EXPECT_EQ(readbytes(dir.file("output.his")),
              dir.file("other.txt") + "\r\n" + dir.file("chosen.txt") + "\r\n");
    EXPECT_EQ(readbytes(dir.file("output2.his")),
              dir.file("other.txt") + "\r\n" + dir.file("chosen.txt") + "\r\n");

    historyentry("OutputOpenMI", dir.file("chosen.txt"))->trigger();
    EXPECT_EQ(desktop.opened.back(), dir.file("chosen.txt"));
    EXPECT_EQ(text("outputE"), dir.file("chosen.txt"));
    EXPECT_EQ(readbytes(dir.file("output.his")),
              dir.file("chosen.txt") + "\r\n" + dir.file("other.txt") + "\r\n");

    QTest::mouseDClick(control("FoundL"), Qt::LeftButton);
    EXPECT_EQ(desktop.opened.back(), dir.file("chosen.txt"));
}

TEST_F(WindowRun, OutputFolderChoice) {
    desktop.folders.push_back(std::string("/"));
    desktop.answers.push_back(Answer::yes);
    action("Outputfolder1")->trigger();
    EXPECT_EQ(window->currentsettings().outputfolder, "");
    EXPECT_EQ(text("outputE"), "/Pellacot_Output.txt");
    EXPECT_EQ(status(), "Path for output file overwritten in input sheet.");
    EXPECT_EQ(desktop.boxes.back().text,
              "I try to align the output file path in the input sheet with the chosen folder?");

    // The folder the path already names, in other letter case: no question.
    std::filesystem::create_directory(dir.file("Out"));
    edit("outputE")->setText(qs(dir.file("out/list.txt")));
    desktop.boxes.clear();
    desktop.folders.push_back(dir.file("OUT"));
    action("Outputfolder1")->trigger();
    EXPECT_TRUE(desktop.boxes.empty());
    EXPECT_EQ(window->currentsettings().outputfolder, dir.file("OUT"));

    // Cancel changes nothing and keeps the status text naming the folder.
    action("Outputfolder1")->trigger();
    EXPECT_EQ(status(), "Actual output directory is: " + dir.file("OUT"));
}

namespace {

// Calls action each time w becomes enabled, from within the enabling.
class WhenEnabled : public QObject {
public:
    WhenEnabled(QWidget* w, std::function<void()> action) : w_(w), action_(std::move(action)) {
        w_->installEventFilter(this);
    }
    ~WhenEnabled() override { w_->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == w_ && event->type() == QEvent::EnabledChange && w_->isEnabled()) action_();
        return false;
    }

private:
    QWidget* w_;
    std::function<void()> action_;
};

std::string manyaddresses(int count) {
    std::string mail;
    for (int i = 0; i < count; ++i) mail += "To: <user" + std::to_string(i) + "@example.org>\r\n";
    return mail;
}

}  // namespace

void WindowRun::startscanof(int count, bool lockstep) {
    window->show();
    window->setlockstep(lockstep);
    edit("DBXE")->setText(qs(dir.write("mail.dbx", manyaddresses(count))));
    button("RunB")->click();
    waitforscan();
}

TEST_F(WindowRun, CancelDuringTheScanKeepsWhatWasKept) {
    // Each step of the run waits for the window: the scan is sure to be under way at Cancel.
    startscanof(20000, true);
    {
        ASSERT_TRUE(button("CancelB")->isEnabled());
        ASSERT_TRUE(window->running());
        button("CancelB")->click();
        // Cancel unlocks the window at once, before the scan has noticed it.
        EXPECT_TRUE(control("TabSheet1")->isEnabled());
        EXPECT_FALSE(window->running());
    }
    waitforrun(*window);
    EXPECT_EQ(status(), "Cancelled searching!! Open output file to check results.");
    EXPECT_EQ(desktop.beeps, 0);
    EXPECT_TRUE(desktop.boxes.empty());
    const int kept = entries("foundLB")->count();
    EXPECT_LT(kept, 20000);
    std::string expected = "E-mail Address\r\n";
    for (const auto& address : texts(entries("foundLB"))) expected += address + "\r\n";
    EXPECT_EQ(output(), expected);
    EXPECT_FALSE(std::filesystem::exists(dir.file("autoremove.tmp")));
    EXPECT_TRUE(button("ClearoutputB")->isEnabled());
    EXPECT_FALSE(button("RunB")->isEnabled());
    EXPECT_TRUE(menu("FileMI")->menuAction()->isEnabled());
}

TEST_F(WindowRun, ClosingTheWindowDuringARunCancelsItThenCloses) {
    startscanof(20000, true);
    {
        window->close();
        EXPECT_TRUE(window->isVisible());  // not until the run has ended
    }
    waitforrun(*window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(desktop.boxes.empty());
    EXPECT_TRUE(std::filesystem::exists(dir.file("pellacot.ini")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("autoremove.tmp")));
    EXPECT_EQ(status(), "Closing program...");
}

// The same without lockstep, as a user meets it: the run goes at its own
// pace on its thread, Cancel stops it there, and the window is usable at
// once for the next run.
TEST_F(WindowRun, CancelStopsTheRunningThreadAndTheWindowRunsAgain) {
    startscanof(400000, false);
    button("CancelB")->click();
    waitforrun(*window);
    EXPECT_EQ(status(), "Cancelled searching!! Open output file to check results.");
    EXPECT_TRUE(desktop.boxes.empty());
    EXPECT_LT(entries("foundLB")->count(), 400000);
    std::string expected = "E-mail Address\r\n";
    for (const auto& address : texts(entries("foundLB"))) expected += address + "\r\n";
    EXPECT_EQ(output(), expected);
    EXPECT_FALSE(std::filesystem::exists(dir.file("autoremove.tmp")));

    button("ClearoutputB")->click();
    ASSERT_TRUE(button("RunB")->isEnabled());
    desktop.answers.push_back(Answer::yes);  // replace the cancelled run's output
    run("<again@x.org>");
    EXPECT_EQ(texts(entries("foundLB")), std::vector<std::string>{"again@x.org"});
    EXPECT_EQ(output(), "E-mail Address\r\nagain@x.org\r\n");
}

// A window destroyed while its run goes on (the program ends) stops the run
// first: no crash, the temporary file removed, the output ends on a whole line.
TEST_F(WindowRun, AWindowDestroyedDuringARunStopsItFirst) {
    startscanof(400000, false);
    window.reset();
    EXPECT_FALSE(std::filesystem::exists(dir.file("autoremove.tmp")));
    const std::string written = output();
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
    EXPECT_LT(std::count(written.begin(), written.end(), '\n'), 400001);
}

TEST_F(WindowRun, OutputKindSavedChangesTheSettingsAndTheExtension) {
    QTimer::singleShot(0, window.get(), [this] {
        sep("csvRB")->click();
        sep("savesepB")->click();
    });
    action("OutputsepMI")->trigger();
    EXPECT_FALSE(window->currentsettings().txt);
    EXPECT_EQ(window->currentsettings().separator, "13&10");
    EXPECT_EQ(text("outputE"), dir.path() + "/Pellacot_Output.csv");
    EXPECT_EQ(status(), "");

    QTimer::singleShot(0, window.get(), [this] {
        sep("txtRB")->click();
        sep("headerCB")->setChecked(false);
        sep("cancelsepopt")->click();
    });
    action("OutputsepMI")->trigger();
    EXPECT_FALSE(window->currentsettings().txt);
    EXPECT_TRUE(window->currentsettings().header);
    EXPECT_EQ(text("outputE"), dir.path() + "/Pellacot_Output.csv");
}

TEST_F(WindowRun, MalformedSeparatorAtTheOutputKindDialogEndsTheProgram) {
    dir.write("pellacot.ini", "[Output kind]\r\nSeparator=&10\r\n");
    reopen();
    window->show();
    action("OutputsepMI")->trigger();
    EXPECT_EQ(desktop.fatalquits, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(readbytes(dir.file("pellacot.ini")), "[Output kind]\r\nSeparator=&10\r\n");
}

namespace {

// What the window shows at the moment a box appears during a run.
struct AtTheBox {
    std::string text;
    int found = -1;
    int excluded = -1;
    int progress = -1;
    int maximum = -1;
};

}  // namespace

// The lists fill in batches during a scan; a box must never stand in front
// of lists or a bar that have not caught up: the user reads them while answering.
TEST_F(WindowRun, ListsAndBarAreCompleteWhenTheClosingQuestionAppears) {
    for (const int count : {8, 20000}) {
        SCOPED_TRACE(std::to_string(count) + " addresses");
        reopen();
        std::filesystem::remove(dir.file("Pellacot_Output.txt"));
        check("FilteritemsCB")->setChecked(true);
        list("filteritemsLB")->addItem("user1");  // user1@, user10@, ... are excluded
        std::vector<AtTheBox> seen;
        desktop.onbox = [&](const ShownBox& box) {
            seen.push_back({box.text, entries("foundLB")->count(), entries("excludedLB")->count(),
                            progress()->value(), progress()->maximum()});
        };
        desktop.boxes.clear();
        run(manyaddresses(count));
        desktop.onbox = nullptr;
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text,
                  "End of searching! Continue without opening of output file to check results?");
        const int found = entries("foundLB")->count();
        EXPECT_GT(found, 0);
        EXPECT_NE(status().find(". Found " + std::to_string(found) + " addresses."), std::string::npos);
        EXPECT_EQ(seen[0].found, found);
        EXPECT_EQ(seen[0].excluded, entries("excludedLB")->count());
        EXPECT_GT(seen[0].excluded, 0);
        EXPECT_EQ(seen[0].progress, seen[0].maximum);
    }
}

namespace {

// A window that never catches up during the scan, so that only what happens
// before a box can bring its lists up to date; after `failat` kept addresses
// the output file goes, and the next address cannot be written.
class BehindWindow : public TmainF {
public:
    using TmainF::TmainF;
    void pump() override {}
    void found(const std::string& address, const std::string& name) override {
        TmainF::found(address, name);
        if (++kept == failat) std::filesystem::remove(outputpath);
    }
    int kept = 0;
    int failat = 0;
    std::string outputpath;
};

}  // namespace

TEST_F(WindowRun, ListsAreCompleteWhenAnErrorBoxAppearsDuringTheScan) {
    BehindWindow behind(dir.path(), dir.path(), desktop);
    behind.createdialogs();
    behind.failat = 100;
    behind.outputpath = dir.file("Pellacot_Output.txt");
    auto* found = named<EntryListView>(&behind, "foundLB");
    auto* excluded = named<EntryListView>(&behind, "excludedLB");
    named<QCheckBox>(&behind, "FilteritemsCB")->setChecked(true);
    named<QListWidget>(&behind, "filteritemsLB")->addItem("user1");
    int foundatbox = -1;
    int excludedatbox = -1;
    desktop.onbox = [&](const ShownBox&) {
        foundatbox = found->count();
        excludedatbox = excluded->count();
    };
    named<QLineEdit>(&behind, "DBXE")->setText(qs(dir.write("mail.dbx", manyaddresses(1000))));
    // The output file goes at the 100th kept address, before the run writes the next.
    behind.setlockstep(true);
    named<QPushButton>(&behind, "RunB")->click();
    waitforrun(behind);
    desktop.onbox = nullptr;
    ASSERT_EQ(
        desktop.texts(),
        std::vector<std::string>{"Error: Unable to write to output-file: " + dir.file("Pellacot_Output.txt") +
                                 "... probably out of diskspace or read-only folder."});
    EXPECT_EQ(found->count(), 100);
    EXPECT_EQ(foundatbox, 100);
    EXPECT_GT(excluded->count(), 0);
    EXPECT_EQ(excludedatbox, excluded->count());
}

// The user watches the lists grow while the scan goes on, not only at its end.
TEST_F(WindowRun, ListsGrowDuringTheScan) {
    window->show();
    std::vector<int> duringscan;
    QTimer sampler;
    sampler.setInterval(0);
    QObject::connect(&sampler, &QTimer::timeout, window.get(), [&] {
        if (window->running()) duringscan.push_back(entries("foundLB")->count());
    });
    sampler.start();
    // A run of 20000 addresses on its own thread is over within a frame or
    // two; in lockstep it waits for the window at every step (a real one of
    // this pace is looked at in TheListsShowTheirAddressesWhileTheRunGoesOn).
    window->setlockstep(true);
    run(manyaddresses(20000));
    sampler.stop();
    const int found = entries("foundLB")->count();
    ASSERT_EQ(found, 20000);
    ASSERT_FALSE(duringscan.empty()) << "the window never handled its events during the scan";
    EXPECT_TRUE(std::any_of(duringscan.begin(), duringscan.end(), [&](int n) { return n > 0 && n < found; }))
        << "the found list only filled at the end";
}

// A mailbox that grows while it is read: the scan reads its last block past
// the size taken at the start, and the bar ends full rather than short.
TEST_F(WindowRun, ProgressBarEndsFullForAMailboxThatGrewDuringTheScan) {
    window->show();
    const std::string mailbox = manyaddresses(400).substr(0, 10000);  // two and a half blocks
    ASSERT_NE(mailbox.size() % 4096, 0u);
    const std::string path = dir.write("mail.dbx", mailbox);
    edit("DBXE")->setText(qs(path));
    desktop.answers.push_back(Answer::yes);
    // The file grows once the scan has begun, while the run waits for the
    // window: right when Cancel is enabled. A short run may begin and end
    // between two looks of a waiting loop, so the growth is hooked on the
    // enabling itself.
    bool grown = false;
    WhenEnabled hook(button("CancelB"), [&] {
        if (grown) return;
        grown = true;
        std::ofstream grow(path, std::ios::binary | std::ios::app);
        for (int i = 0; i < 400; ++i) grow << "To: <grown" << i << "@example.org>\r\n";
    });
    window->setlockstep(true);
    button("RunB")->click();
    waitforrun(*window);
    ASSERT_TRUE(grown) << "the run never began its scan";
    ASSERT_NE(status().find("End of searching!"), std::string::npos) << status();
    const auto before = std::count(mailbox.begin(), mailbox.end(), '>');
    EXPECT_GT(entries("foundLB")->count(), before) << "the scan read on into the added bytes";
    EXPECT_EQ(progress()->maximum(), 10000);
    EXPECT_EQ(progress()->value(), progress()->maximum());
}

// An entry the list cannot show whole (the found list has a fixed width)
// shows its whole text as a tooltip.
TEST_F(WindowRun, ACutEntryShowsItsWholeTextAsATooltip) {
    const std::string longaddress = "a.really.quite.long.address.that.is.cut@some.distant.example.org";
    check("longerCB")->setChecked(false);
    run("<ann@x.org> <" + longaddress + ">");
    window->show();
    control<QTabWidget>("PageControl1")->setCurrentWidget(control("TabSheet2"));
    EntryListView* found = entries("foundLB");
    ASSERT_EQ(texts(found), (std::vector<std::string>{"ann@x.org", longaddress}));
    // A tooltip lingers a moment after it is hidden: the one that fits is asked first.
    const auto tooltipat = [&](int row) {
        const QPoint at = found->visualRect(found->model()->index(row, 0)).center();
        QHelpEvent help(QEvent::ToolTip, at, found->viewport()->mapToGlobal(at));
        QApplication::sendEvent(found->viewport(), &help);
        return QToolTip::isVisible() ? ss(QToolTip::text()) : std::string("<none>");
    };
    EXPECT_EQ(tooltipat(0), "<none>");
    EXPECT_EQ(tooltipat(1), longaddress);
    QToolTip::hideText();
}

// A found entry can show a text of its own (a name with the address); the
// output file, Sort and Add anyway work with the address.
TEST_F(WindowRun, AFoundEntryCanShowAnotherTextThanItsAddress) {
    run("<bob@x.org>");
    auto* results = control<ResultLists>("TabSheet2");
    results->found("zoe@x.org", "Anna Zoe <zoe@x.org>");
    results->found("carl@x.org");
    EXPECT_EQ(texts(entries("foundLB")),
              (std::vector<std::string>{"bob@x.org", "Anna Zoe <zoe@x.org>", "carl@x.org"}));
    EXPECT_EQ(results->foundaddresses(), (std::vector<std::string>{"bob@x.org", "zoe@x.org", "carl@x.org"}));
    button("sortB")->click();
    EXPECT_EQ(texts(entries("foundLB")),
              (std::vector<std::string>{"Anna Zoe <zoe@x.org>", "bob@x.org", "carl@x.org"}));
    EXPECT_EQ(output(), "zoe@x.org\r\nbob@x.org\r\ncarl@x.org\r\n");
}
