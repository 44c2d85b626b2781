// Failures met through the main window: every failed run hands the window
// back in a usable state, with what was kept still in the output file, and
// the writes of the settings, a filter and a history show their messages.

#include "common/paths.hpp"
#include "reliability.hpp"
#include "support/controls.hpp"
#include "support/eventwait.hpp"
#include "support/scripteddesktop.hpp"
#include "ui/entrylist.hpp"
#include "ui/mainwindow.hpp"
#include "ui/qtstrings.hpp"

#include <sys/stat.h>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <filesystem>
#include <memory>

using namespace pellacot;
using namespace pellacot::testing;

namespace {

// The window with a hook in its pump, so a test can change the files under
// a running scan at the moment the window would handle its events.
class HookedWindow : public TmainF {
public:
    using TmainF::TmainF;
    // Runs the test's hook before the window's own pump, so a file changed by the hook is already
    // changed when the window handles that round of events.
    void pump() override {
        if (onpump) onpump();
        TmainF::pump();
    }
    // The found list fills in batches during a scan: count the kept addresses here.
    void found(const std::string& address, const std::string& name) override {
        // Counted before the base class handles the address, so a hook run at the next pump sees a
        // count that includes it.
        ++kept;
        TmainF::found(address, name);
    }
    // Left empty, pump behaves exactly as the base window's.
    std::function<void()> onpump;
    int kept = 0;
};

// A window on a program folder of its own inside the test's folder. The
// folder comes from the test body, so that it is removed there even when the
// scene ran in a child process.
struct WindowScene {
    // Holds only a reference to the test's folder, which must outlive the scene. The program
    // folder is chmodded after mkdir because mkdir's mode is reduced by the umask; 0777 keeps it
    // writable after privileges are dropped.
    explicit WindowScene(const TempFolder& folder) : dir(folder) {
        opentoall(dir.path());
        ::mkdir(program.c_str(), 0777);
        ::chmod(program.c_str(), 0777);
    }
    // The window is built only here, so files written by a case's prepare step exist before the
    // window first reads its program folder.
    void open() {
        window = std::make_unique<HookedWindow>(program, program, desktop);
        window->createdialogs();
    }
    void writeini(const std::string& text) const { dir.write("program/pellacot.ini", text); }
    // Follows the output folder of the window's current settings, so a case that sets Output in
    // the ini moves the temporary file with it.
    std::string temporary() const { return joinpath(window->currentsettings().outputfolder, temporaryname); }
    // Read back from the outputE field, so it is whatever setup typed there, or the window's
    // default.
    std::string outputpath() const { return ss(named<QLineEdit>(window.get(), "outputE")->text()); }
    std::string status() const { return ss(window->statustext()); }
    // The run works on a thread of its own: until it has ended and the window shows all it told.
    void waitforrun() const {
        // A failed assertion here returns only from this method; the caller goes on to its own
        // checks.
        ASSERT_TRUE(processuntil([&] { return !window->runactive(); })) << "the run never ended";
    }

    // Declared before program on purpose: members are initialised in declaration order, and
    // program is built from dir.
    const TempFolder& dir;
    const std::string program = dir.file("program");
    ScriptedDesktop desktop;
    // Null until open is called.
    std::unique_ptr<HookedWindow> window;
};

// ---------------------------------------------------------------------------
// Failed runs.

struct RunCase {
    const char* name = "";
    // Such a case runs in a child process with privileges dropped, since permission bits such as
    // 0444 or 0555 do not stop root.
    bool unprivileged = false;
    // Such a case also runs in a child process, and privatemounts is called before prepare so the
    // case's tmpfs is mounted after it.
    bool mounts = false;
    // Files and settings, as root, before the window opens.
    std::function<void(WindowScene&)> prepare = {};
    // The window's fields, after it opened.
    std::function<void(WindowScene&)> setup = {};
    // From the pump once three addresses are kept; empty for none.
    std::function<void(WindowScene&)> duringscan = {};
    // The text of the one box the run must show; checkrun expects exactly one.
    std::function<std::string(const WindowScene&)> message = {};
    // True when the run got as far as scanning: RunB then stays disabled and Clear output, sort
    // and add anyway are enabled until Clear output is clicked.
    bool scanned = false;
    // For -1 the mailbox holds 3000 addresses instead of 8, so the output outgrows the 20k tmpfs,
    // and the count is taken from the found list.
    int kept = 0;  // addresses in the found list and the output file; -1: as many as fitted
    // When true, the output file must hold exactly the output of the kept addresses.
    bool outputexists = false;
};

// Designated initialisers must name the fields in declaration order; every field left out keeps
// its default.
const RunCase runcases[] = {
    {.name = "OutputFolderMissing",
     .setup =
         [](WindowScene& s) {
             // The output path lies in a folder that does not exist, so the output file can't be
             // created and no scan runs.
             named<QLineEdit>(s.window.get(), "outputE")->setText(qs(s.dir.file("missing/out.txt")));
         },
     .message = [](const WindowScene& s) { return outputcreatemessage(s.outputpath()); }},
    {.name = "TemporaryFolderMissing",
     .prepare = [](WindowScene& s) { s.writeini("[Locations]\r\nOutput=" + s.dir.file("missing") + "\r\n"); },
     .setup =
         [](WindowScene& s) {
             // The output itself is writable; only the temporary file in the ini's missing Output
             // folder fails.
             named<QLineEdit>(s.window.get(), "outputE")->setText(qs(s.dir.file("out.txt")));
         },
     .message = [](const WindowScene& s) { return tempcreatemessage(s.temporary()); },
     .outputexists = true},
    {.name = "TemporaryFolderReadOnly",
     .unprivileged = true,
     .prepare =
         [](WindowScene& s) {
             ::mkdir(s.dir.file("readonly").c_str(), 0555);
             // The 0555 folder is made as root in prepare, so after the privilege drop the
             // temporary file can't be created in it.
             s.writeini("[Locations]\r\nOutput=" + s.dir.file("readonly") + "\r\n");
         },
     .setup =
         [](WindowScene& s) {
             named<QLineEdit>(s.window.get(), "outputE")->setText(qs(s.dir.file("out.txt")));
         },
     .message = [](const WindowScene& s) { return tempcreatemessage(s.temporary()); },
     .outputexists = true},
    {.name = "MailboxIsAFolder",
     .setup =
         [](WindowScene& s) {
             ::mkdir(s.dir.file("folder.dbx").c_str(), 0755);
             // A folder named like a mailbox: the window shows its does-not-exist message rather
             // than a read error.
             named<QLineEdit>(s.window.get(), "DBXE")->setText(qs(s.dir.file("folder.dbx")));
         },
     .message =
         [](const WindowScene&) {
             return std::string("DBX-file does not exist!??? Please check input data");
         }},
    {.name = "MailboxWithoutReadPermission",
     .unprivileged = true,
     .prepare = [](WindowScene& s) { ::chmod(s.dir.file("mail.dbx").c_str(), 0200); },
     .message = [](const WindowScene& s) { return readmessage(s.dir.file("mail.dbx")); }},
    {.name = "MailboxReadFails",
     .setup = [](WindowScene& s) { named<QLineEdit>(s.window.get(), "DBXE")->setText(qs(unreadablefile())); },
     .message = [](const WindowScene&) { return readmessage(unreadablefile()); },
     .scanned = true,
     .outputexists = true},
    {.name = "OutputDeletedDuringScan",
     .duringscan = [](WindowScene& s) { std::filesystem::remove(s.outputpath()); },
     .message = [](const WindowScene& s) { return outputwritemessage(s.outputpath()); },
     .scanned = true,
     .kept = 3},
    {.name = "OutputMadeReadOnlyDuringScan",
     .unprivileged = true,
     .duringscan = [](WindowScene& s) { ::chmod(s.outputpath().c_str(), 0444); },
     .message = [](const WindowScene& s) { return outputwritemessage(s.outputpath()); },
     .scanned = true,
     .kept = 3,
     .outputexists = true},
    {.name = "TemporaryDeletedDuringScan",
     .duringscan = [](WindowScene& s) { std::filesystem::remove(s.temporary()); },
     .message = [](const WindowScene& s) { return tempwritemessage(s.temporary()); },
     .scanned = true,
     .kept = 4,
     .outputexists = true},
    // The output file alone on a small tmpfs, so that its write is the one that fails.
    {.name = "DiskFull",
     .mounts = true,
     .prepare = [](WindowScene& s) { mounttmpfs(s.dir.file("small"), "20k"); },
     .setup =
         [](WindowScene& s) {
             named<QLineEdit>(s.window.get(), "outputE")->setText(qs(s.dir.file("small/out.txt")));
         },
     .message = [](const WindowScene& s) { return outputwritemessage(s.outputpath()); },
     .scanned = true,
     .kept = -1,
     .outputexists = true},
};

// Lets gtest show a case by its name when it prints a parameter.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class WindowRunFailure : public ::testing::TestWithParam<RunCase> {};

// Steps run in a fixed order: the mailbox and prepare as root, then the privilege drop, then the
// window, then its fields, then the hook.
void checkrun(const RunCase& c, const TempFolder& dir) {
    WindowScene s(dir);
    // Eight addresses are enough to change files after three were kept; 3000 make the output too
    // big for the small disk.
    const std::vector<std::string> addresses = manyaddresses(c.kept < 0 ? 3000 : 8);
    s.dir.write("mail.dbx", mailboxof(addresses));
    if (c.mounts) privatemounts();
    if (c.prepare) c.prepare(s);
    // After prepare, so its files are made as root, and before open, so the window and its run are
    // unprivileged.
    if (c.unprivileged) dropprivileges();
    s.open();
    // Set before setup, so a setup that types its own DBXE path replaces this one.
    named<QLineEdit>(s.window.get(), "DBXE")->setText(qs(s.dir.file("mail.dbx")));
    if (c.setup) c.setup(s);
    if (c.duringscan) {
        // done is captured by value in a mutable lambda, so the change happens once, at the first
        // pump with at least three kept addresses.
        s.window->onpump = [&, done = false]() mutable {
            if (done || s.window->kept < 3) return;
            done = true;
            c.duringscan(s);
        };
        // The run on its thread waits for the window at each step, so the
        // files change at the pump they changed at on the window's thread.
        s.window->setlockstep(true);
    }
    // Boxes shown while the window opened are dropped, so only the run's boxes are compared.
    s.desktop.boxes.clear();

    named<QPushButton>(s.window.get(), "RunB")->click();
    s.waitforrun();

    ASSERT_EQ(s.desktop.texts(), std::vector<std::string>{c.message(s)});
    const auto found = texts(named<EntryListView>(s.window.get(), "foundLB"));
    // Example: DiskFull keeps as many as fitted, so kept is the found list's size, and the next
    // check requires it to be below 3000.
    const std::size_t kept = c.kept < 0 ? found.size() : static_cast<std::size_t>(c.kept);
    if (c.kept < 0) {
        ASSERT_LT(found.size(), addresses.size()) << "the disk never filled";
    }
    // The found list must be the first kept addresses in the mailbox's order, with nothing after
    // the failure.
    EXPECT_EQ(found, firstof(addresses, kept));
    EXPECT_EQ(exists(s.outputpath()), c.outputexists);
    if (c.outputexists) {
        // The output file matches the output built from the same kept addresses, so nothing found
        // after the failure reaches it.
        EXPECT_TRUE(samebytes(filebytes(s.outputpath()), outputof(firstof(addresses, kept))));
    }
    // Every failed run removes its temporary file.
    EXPECT_FALSE(exists(s.temporary()));
    EXPECT_EQ(s.desktop.beeps, 0);

    // Usable again.
    HookedWindow& w = *s.window;
    const auto button = [&](const char* name) { return named<QPushButton>(&w, name); };
    // The checks below cover the state a failed run must restore: menus and tab enabled, Cancel
    // disabled.
    EXPECT_FALSE(w.running());
    EXPECT_TRUE(named(&w, "TabSheet1")->isEnabled());
    EXPECT_TRUE(named<QMenu>(&w, "FileMI")->menuAction()->isEnabled());
    EXPECT_TRUE(named<QMenu>(&w, "OptionsMI")->menuAction()->isEnabled());
    EXPECT_TRUE(named<QAction>(&w, "ExitMI")->isEnabled());
    EXPECT_TRUE(named<QAction>(&w, "DBXBrowseMI")->isEnabled());
    EXPECT_FALSE(button("CancelB")->isEnabled());
    // RunB stays disabled after a scan until the output is cleared; the lines below click Clear
    // output and expect it enabled again.
    EXPECT_EQ(button("RunB")->isEnabled(), !c.scanned);
    EXPECT_EQ(button("ClearoutputB")->isEnabled(), c.scanned);
    EXPECT_EQ(button("sortB")->isEnabled(), c.scanned);
    EXPECT_EQ(button("addanywayB")->isEnabled(), c.scanned);
    if (c.scanned) {
        button("ClearoutputB")->click();
        EXPECT_TRUE(button("RunB")->isEnabled());
    }
}

TEST_P(WindowRunFailure, LeavesTheWindowUsable) {
    const RunCase& c = GetParam();
    // unreadablefile gives an empty path where no such file exists; the case is then skipped, not
    // failed.
    if (std::string(c.name) == "MailboxReadFails" && unreadablefile().empty())
        GTEST_SKIP() << "no regular file here whose read(2) fails";
    const TempFolder dir;
    // Only a case with no privilege drop and no mounts runs in this process; the others run in a
    // child so the test program itself keeps its privileges and mounts.
    if (!c.unprivileged && !c.mounts) {
        checkrun(c, dir);
        return;
    }
    PELLACOT_EXPECT_CHILD([&] { checkrun(c, dir); });
}

// Test names come from the case names, so each must be unique and a valid gtest name.
INSTANTIATE_TEST_SUITE_P(Reliability, WindowRunFailure, ::testing::ValuesIn(runcases),
                         [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Writes of the settings file, a filter file and a history file.

struct WriteCase {
    const char* name = "";
    bool unprivileged = false;
    // Files as root, before the window opens; returns the file that must not change ("" for none).
    std::function<std::string(WindowScene&)> prepare = {};
    // The step that makes the window write; it runs after open, with the boxes of opening cleared.
    std::function<void(WindowScene&)> act = {};
    // All box texts expected after act, in the order they were shown.
    std::function<std::vector<std::string>(const WindowScene&)> messages = {};
    // The status text afterwards, given the one before.
    std::function<std::string(const WindowScene&, const std::string&)> status = {};
};

std::string settingsfile(const WindowScene& s) { return s.program + "/pellacot.ini"; }
std::string filterfile(const WindowScene& s) { return s.program + "/MyFilter.flt"; }
std::string filterhistory(const WindowScene& s) { return s.program + "/filter.his"; }

// Closing sets this status whatever was shown before.
std::string closingstatus(const WindowScene&, const std::string&) { return "Closing program..."; }
// For a filter save that fails outright, the status line must not change.
std::string unchangedstatus(const WindowScene&, const std::string& before) { return before; }

const WriteCase writecases[] = {
    {.name = "SettingsFolderMissing",
     .act =
         [](WindowScene& s) {
             // The program folder goes after the window opened, so closing writes the settings
             // into a folder that is gone.
             std::filesystem::remove_all(s.program);
             s.window->close();
         },
     .messages =
         [](const WindowScene& s) {
             return std::vector<std::string>{"Unable to write to " + settingsfile(s)};
         },
     .status = closingstatus},
    {.name = "SettingsFileReadOnly",
     .unprivileged = true,
     .prepare =
         [](WindowScene& s) {
             s.writeini("[Locations]\r\nDbx=/old/mail\r\n");
             ::chmod(settingsfile(s).c_str(), 0444);
             // Returned so checkwrite compares the file's bytes before and after.
             return settingsfile(s);
         },
     .act = [](WindowScene& s) { s.window->close(); },
     .messages =
         [](const WindowScene& s) {
             return std::vector<std::string>{"Unable to write to " + settingsfile(s)};
         },
     .status = closingstatus},
    {.name = "FilterFolderMissing",
     .prepare =
         [](WindowScene& s) {
             s.writeini("[Locations]\r\nFilter=" + s.dir.file("nofilters") + "\r\n");
             // Empty: no file is compared, since none is created.
             return std::string();
         },
     .act = [](WindowScene& s) { named<QPushButton>(s.window.get(), "FiltersaveB")->click(); },
     .messages =
         [](const WindowScene& s) {
             return std::vector<std::string>{
                 "Error: Unable to save to filter-file: " + s.dir.file("nofilters") + "/MyFilter.flt"};
         },
     .status = unchangedstatus},
    {.name = "FilterFileReadOnly",
     .unprivileged = true,
     .prepare =
         [](WindowScene& s) {
             // An existing filter file makes the window ask to overwrite first; that question is
             // the first expected text and the only box allowed not to be an error.
             s.dir.write("program/MyFilter.flt", "dbxfilter=ok\r\nlongerthan=12\r\n");
             ::chmod(filterfile(s).c_str(), 0444);
             return filterfile(s);
         },
     .act = [](WindowScene& s) { named<QPushButton>(s.window.get(), "FiltersaveB")->click(); },
     .messages =
         [](const WindowScene& s) {
             return std::vector<std::string>{filterfile(s) + " already exists! Overwrite??",
                                             "Error: Unable to save to filter-file: " + filterfile(s)};
         },
     .status = unchangedstatus},
    // The filter itself is saved elsewhere; only its history fails.
    {.name = "HistoryFolderMissing",
     .prepare =
         [](WindowScene& s) {
             ::mkdir(s.dir.file("filters").c_str(), 0777);
             // The filter folder lies outside the program folder, so removing the program folder
             // in act leaves the filter writable.
             s.writeini("[Locations]\r\nFilter=" + s.dir.file("filters") + "\r\n");
             return std::string();
         },
     .act =
         [](WindowScene& s) {
             // Removed after the window opened, so the save of the filter goes through and only
             // filter.his in the program folder fails.
             std::filesystem::remove_all(s.program);
             named<QPushButton>(s.window.get(), "FiltersaveB")->click();
         },
     .messages =
         [](const WindowScene& s) {
             return std::vector<std::string>{"Cannot create file " + filterhistory(s)};
         },
     .status =
         [](const WindowScene& s, const std::string&) {
             // The status still reports the saved filter; the history failure shows only in its
             // box.
             return "Filter saved as " + s.dir.file("filters") + "/MyFilter.flt";
         }},
    {.name = "HistoryFileReadOnly",
     .unprivileged = true,
     .prepare =
         [](WindowScene& s) {
             s.dir.write("program/filter.his", "/old/filter.flt\r\n");
             ::chmod(filterhistory(s).c_str(), 0444);
             // This file is already rewritten, and fails, while the window opens; checkwrite
             // clears that box.
             return filterhistory(s);
         },
     .act = [](WindowScene& s) { named<QPushButton>(s.window.get(), "FiltersaveB")->click(); },
     .messages =
         [](const WindowScene& s) {
             return std::vector<std::string>{"Cannot create file " + filterhistory(s)};
         },
     .status = [](const WindowScene& s, const std::string&) { return "Filter saved as " + filterfile(s); }},
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WindowWriteFailure : public ::testing::TestWithParam<WriteCase> {};

void checkwrite(const WriteCase& c, const TempFolder& dir) {
    WindowScene s(dir);
    const std::string unchanged = c.prepare ? c.prepare(s) : std::string();
    // Read as root before the window opens, so it is the file as prepare left it.
    const std::string before = unchanged.empty() ? std::string() : filebytes(unchanged);
    if (c.unprivileged) dropprivileges();
    s.open();
    s.desktop.boxes.clear();  // a read-only history file already fails to be rewritten at start
    const std::string statusbefore = s.status();

    c.act(s);

    EXPECT_EQ(s.desktop.texts(), c.messages(s));
    for (const auto& box : s.desktop.boxes) {
        // The overwrite question is exempt; every other box must be an error box.
        if (box.text.find("Overwrite??") == std::string::npos) {
            EXPECT_EQ(box.kind, BoxKind::error) << box.text;
        }
    }
    // The expected status is built from the status read just before act.
    EXPECT_EQ(s.status(), c.status(s, statusbefore));
    if (!unchanged.empty()) {
        EXPECT_EQ(filebytes(unchanged), before);
    }
}

TEST_P(WindowWriteFailure, ShowsItsMessage) {
    const WriteCase& c = GetParam();
    const TempFolder dir;
    // Read-only cases run in a child process, for the same reason as the failed runs.
    if (!c.unprivileged) {
        checkwrite(c, dir);
        return;
    }
    PELLACOT_EXPECT_CHILD([&] { checkwrite(c, dir); });
}

INSTANTIATE_TEST_SUITE_P(Reliability, WindowWriteFailure, ::testing::ValuesIn(writecases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A mailbox past 2 GiB through the window: the bar ends at its maximum.

TEST(ReliabilityWindowBigMailbox, ThreeGibScansToTheEndOfTheBar) {
    // The mailbox and the output both live in this folder; the test stops at the next line when no
    // sparse 3 GiB file can be made there.
    HoleDir big;
    SparseMailbox mailbox(big.file("big.dbx"));
    ASSERT_TRUE(mailbox.ok()) << "cannot make a sparse file of 3 GiB in " << big.path();
    const TempFolder dir;
    WindowScene s(dir);
    s.open();
    named<QLineEdit>(s.window.get(), "DBXE")->setText(qs(mailbox.path()));
    named<QLineEdit>(s.window.get(), "outputE")->setText(qs(big.file("out.txt")));

    named<QPushButton>(s.window.get(), "RunB")->click();
    s.waitforrun();

    // Both the found list and the output file hold exactly the mailbox's addresses, so the whole
    // file was scanned.
    EXPECT_EQ(texts(named<EntryListView>(s.window.get(), "foundLB")), mailbox.addresses());
    EXPECT_EQ(filebytes(big.file("out.txt")), outputof(mailbox.addresses()));
    EXPECT_NE(s.status().find(". Found 5 addresses."), std::string::npos) << s.status();
    const auto* bar = named<QProgressBar>(s.window.get(), "outputPB");
    // A positive maximum with the value equal to it means the bar reached its end for a mailbox
    // past 2 GiB.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // The run must be over by the time waitforrun returned.
    EXPECT_FALSE(s.window->running());
}

}  // namespace
