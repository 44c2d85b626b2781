// The settings file, a filter file, a history file and a limit file that
// cannot be written: a missing folder, a read-only file, a read-only folder
// or file system, a full disk. Each write reports the failure and leaves an
// existing file as it was.

#include "common/textfile.hpp"
#include "filter/filterfile.hpp"
#include "reliability.hpp"
#include "ui/historylist.hpp"
#include "settings/settings.hpp"
#include "support/scripteddesktop.hpp"

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <set>

using namespace pellacot;
using namespace pellacot::testing;

namespace {

enum class Store { settings, filter, history };
enum class Way { missingfolder, readonlyfile, readonlyfolder, fulldisk };

const char* nameof(Store s) {
    switch (s) {
        case Store::settings:
            return "Settings";
        case Store::filter:
            return "Filter";
        case Store::history:
            return "History";
    }
    return "";
}

const char* nameof(Way w) {
    switch (w) {
        case Way::missingfolder:
            return "MissingFolder";
        case Way::readonlyfile:
            return "ReadOnlyFile";
        case Way::readonlyfolder:
            return "ReadOnlyFolder";
        case Way::fulldisk:
            return "FullDisk";
    }
    return "";
}

std::string filenameof(Store s) {
    switch (s) {
        case Store::settings:
            return "pellacot.ini";
        case Store::filter:
            return "MyFilter.flt";
        case Store::history:
            return "files.his";
    }
    return "";
}

// What a read-only file held before the write was tried.
std::string oldcontents(Store s) {
    switch (s) {
        case Store::settings:
            return "[Locations]\r\nDbx=/old/mail\r\n";
        case Store::filter:
            return "dbxfilter=ok\r\nlongerthan=12\r\n";
        case Store::history:
            return "/old/mail.dbx\r\n";
    }
    return "";
}

// Fills the file system under folder until a write fails.
void fill(const std::string& folder) {
    std::ofstream filler(folder + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
}

void check(Store store, Way way, const std::string& base) {
    const std::string folder = base + (way == Way::missingfolder ? "/missing" : "/store");
    const std::string path = folder + "/" + filenameof(store);
    switch (way) {
        case Way::missingfolder:
            break;
        case Way::readonlyfile:
            ::mkdir(folder.c_str(), 0777);
            { std::ofstream(path, std::ios::binary) << oldcontents(store); }
            ::chmod(path.c_str(), 0444);
            dropprivileges();
            break;
        case Way::readonlyfolder:
            ::mkdir(folder.c_str(), 0555);
            dropprivileges();
            break;
        case Way::fulldisk:
            privatemounts();
            mounttmpfs(folder, "16k");
            fill(folder);
            break;
    }
    const bool existed = exists(path);

    switch (store) {
        case Store::settings: {
            const SaveSettingsResult result = savesettings(path, defaultsettings(base));
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.message(), "Unable to write to " + path);
            // The first value in the writing order failed; none after it was tried.
            EXPECT_EQ(result.section, "Locations");
            EXPECT_EQ(result.key, "Dbx");
            break;
        }
        case Store::filter:
            EXPECT_FALSE(writefilterfile(path, ExcludeFilter{}));
            break;
        case Store::history: {
            ScriptedDesktop desktop;
            HistoryList history(desktop);
            history.loadhistory(folder);
            history.additem("/new/mail.dbx");
            // Once when loading (every rebuild writes the file), once for the
            // new item; on a full disk the empty list of a first load still fits.
            const std::size_t failures = way == Way::fulldisk && !existed ? 1 : 2;
            EXPECT_EQ(desktop.texts(), std::vector<std::string>(failures, "Cannot create file " + path));
            for (const auto& box : desktop.boxes) {
                EXPECT_EQ(box.kind, BoxKind::error);
            }
            // The list in memory goes on without the file.
            std::vector<std::string> items = {"/new/mail.dbx"};
            if (existed) items.push_back("/old/mail.dbx");
            EXPECT_EQ(history.items(), items);
            break;
        }
    }

    if (existed) {
        EXPECT_EQ(filebytes(path), oldcontents(store));
    } else if (way != Way::fulldisk) {
        EXPECT_FALSE(exists(path));
    } else {  // a full disk still has room for the name: at most an empty file
        EXPECT_EQ(filebytes(path), "");
    }
}

class StoreFailure : public ::testing::TestWithParam<std::tuple<Store, Way>> {};

TEST_P(StoreFailure, IsReportedAndLeavesTheOldFile) {
    const auto [store, way] = GetParam();
    TempFolder dir;
    opentoall(dir.path());
    if (way == Way::missingfolder) {
        check(store, way, dir.path());
        return;
    }
    PELLACOT_EXPECT_CHILD([&] { check(store, way, dir.path()); });
}

INSTANTIATE_TEST_SUITE_P(Reliability, StoreFailure,
                         ::testing::Combine(::testing::Values(Store::settings, Store::filter, Store::history),
                                            ::testing::Values(Way::missingfolder, Way::readonlyfile,
                                                              Way::readonlyfolder, Way::fulldisk)),
                         [](const auto& info) {
                             return std::string(nameof(std::get<0>(info.param))) +
                                    nameof(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------
// Rewriting a file the user already has. Whatever stops the write, the old
// file stays whole, with every line the user put in it; a write that can go
// ahead keeps those lines too.

// A settings file with lines of the user's own around the program's keys.
const std::string usersettings =
    "; my notes\r\n[Locations]\r\nDbx=/old/mail\r\nMyOwn=keep this line\r\n[Mine]\r\nx=1\r\n";

// Long folders: the new settings need more room than the old file has.
Settings newsettings(const std::string& base) {
    Settings s = defaultsettings(base);
    s.dbxfolder = "/new/" + std::string(3000, 'd');
    s.filterfolder = "/new/" + std::string(3000, 'f');
    s.outputfolder = "/new/" + std::string(3000, 'o');
    s.txt = false;
    return s;
}

ExcludeFilter newfilter() {
    ExcludeFilter f;
    f.itemson = true;
    for (int i = 0; i < 400; ++i) f.items.push_back("item" + std::to_string(i) + "@example.org");
    return f;
}

std::vector<std::string> oldhistory() {
    std::vector<std::string> items;
    for (int i = 0; i < 108; ++i)
        items.push_back("/home/user/Mail/archive/folder" + std::to_string(i) + ".dbx");
    return items;
}

const std::string bigitem = "/new/" + std::string(6000, 'h') + ".dbx";

struct Rewrite {
    const char* name;
    std::string file;      // its name in the folder
    std::string oldbytes;  // what the user's file holds
    bool grows;            // the new bytes need more pages than the old ones
    bool withhistory;      // an empty history file lies beside it
    // Writes new values into the file; gives the texts of the failures shown
    // (none: it was written).
    std::vector<std::string> (*write)(const std::string& folder);
    // The text a failure of this write shows for the file.
    std::string (*failure)(const std::string& path);
    // What the file holds after a successful write.
    std::string (*newbytes)(const std::string& folder);
};

void PrintTo(const Rewrite& r, std::ostream* os) { *os << r.name; }

// Runs the write with a desktop that records; the boxes other than failures
// (the long history's "count > maxhist??") are left out.
std::vector<std::string> failuresof(const ScriptedDesktop& desktop) {
    std::vector<std::string> texts;
    for (const auto& box : desktop.boxes)
        if (box.kind == BoxKind::error) texts.push_back(box.text);
    return texts;
}

const Rewrite rewrites[] = {
    {"Settings", "pellacot.ini", usersettings, true, false,
     [](const std::string& folder) {
         const SaveSettingsResult result = savesettings(folder + "/pellacot.ini", newsettings(folder));
         if (result) return std::vector<std::string>{};
         // The first value in the writing order is the one that failed.
         EXPECT_EQ(result.key, "Dbx");
         return std::vector<std::string>{result.message()};
     },
     [](const std::string& path) { return "Unable to write to " + path; },
     [](const std::string& folder) {
         const Settings s = newsettings(folder);
         return "; my notes\r\n[Locations]\r\nDbx=" + s.dbxfolder +
                "\r\nMyOwn=keep this line\r\nFilter=" + s.filterfolder + "\r\nOutput=" + s.outputfolder +
                "\r\n[Mine]\r\nx=1\r\n[Output kind]\r\nTxt=0\r\nHeader=1\r\nSeparator=13&10\r\n";
     }},
    {"Filter", "MyFilter.flt", "dbxfilter=ok\r\nfilteritems=Y\r\nitem1=mine@example.org\r\n", true, false,
     [](const std::string& folder) {
         if (writefilterfile(folder + "/MyFilter.flt", newfilter())) return std::vector<std::string>{};
         return std::vector<std::string>{"writefilterfile failed"};
     },
     [](const std::string&) { return std::string("writefilterfile failed"); },
     [](const std::string&) { return formatfilter(newfilter()); }},
    // Loading alone rewrites the history file; then a long item is added.
    {"History", "files.his", joinlines(oldhistory()), true, false,
     [](const std::string& folder) {
         ScriptedDesktop desktop;
         HistoryList history(desktop);
         history.loadhistory(folder);
         EXPECT_EQ(history.items(), oldhistory()) << "the list in memory is the file's";
         history.additem(bigitem);
         return failuresof(desktop);
     },
     [](const std::string& path) { return "Cannot create file " + path; },
     [](const std::string&) {
         std::vector<std::string> items = oldhistory();
         items.insert(items.begin(), bigitem);
         items.erase(items.begin() + HistoryList::defaultmaxhist);
         return joinlines(items);
     }},
    // Only the limit file's own failure counts here; loading also rewrites
    // the (empty) history file beside it.
    {"Limit", "max.his", "5\r\n", false, true,
     [](const std::string& folder) {
         ScriptedDesktop desktop;
         desktop.inputs.push_back("7");
         HistoryList history(desktop);
         history.loadhistory(folder);
         history.setmaxhistdialog();
         EXPECT_EQ(history.maxhist(), 7) << "the new limit holds until the program ends";
         std::vector<std::string> texts;
         for (const std::string& text : failuresof(desktop))
             if (text.rfind("Unable to save max history file ", 0) == 0) texts.push_back(text);
         return texts;
     },
     [](const std::string& path) { return "Unable to save max history file " + path + "!!"; },
     [](const std::string&) { return std::string("7\r\n"); }},
};

enum class Obstacle {
    fulldisk,              // a full tmpfs; freed afterwards, the same write goes through
    readonlymount,         // the file system is mounted read-only
    readonlyfolder,        // the folder takes no new names, the file itself is writable
    readonlyfolderonfull,  // both: the file can only be rewritten in place, with no room
};

const char* nameof(Obstacle o) {
    switch (o) {
        case Obstacle::fulldisk:
            return "FullDisk";
        case Obstacle::readonlymount:
            return "ReadOnlyMount";
        case Obstacle::readonlyfolder:
            return "ReadOnlyFolder";
        case Obstacle::readonlyfolderonfull:
            return "ReadOnlyFolderOnFullDisk";
    }
    return "";
}

void PrintTo(Obstacle o, std::ostream* os) { *os << nameof(o); }

class RewriteExisting : public ::testing::TestWithParam<std::tuple<Rewrite, Obstacle>> {};

TEST_P(RewriteExisting, LeavesTheOldFileWholeOrWritesItWhole) {
    const Rewrite& c = std::get<0>(GetParam());
    const Obstacle obstacle = std::get<1>(GetParam());
    TempFolder dir;
    opentoall(dir.path());
    PELLACOT_EXPECT_CHILD([&] {
        const std::string disk = dir.file("disk");
        const std::string folder = disk + "/store";
        const std::string path = folder + "/" + c.file;
        if (obstacle == Obstacle::readonlyfolder) {
            ::mkdir(disk.c_str(), 0777);
        } else {
            privatemounts();
            mounttmpfs(disk, "256k");
        }
        ::mkdir(folder.c_str(), 0777);
        writebytes(path, c.oldbytes);
        ::chmod(path.c_str(), 0666);
        if (c.withhistory) {
            writebytes(folder + "/files.his", "");
            ::chmod((folder + "/files.his").c_str(), 0666);
        }
        const std::set<std::string> names = namesin(folder);
        switch (obstacle) {
            case Obstacle::fulldisk:
                fill(disk);
                break;
            case Obstacle::readonlymount:
                remountreadonly(disk);
                break;
            case Obstacle::readonlyfolderonfull:
                fill(disk);
                [[fallthrough]];
            case Obstacle::readonlyfolder:
                ::chmod(folder.c_str(), 0555);
                dropprivileges();
                break;
        }

        const bool mustfail = obstacle == Obstacle::fulldisk || obstacle == Obstacle::readonlymount ||
                              (obstacle == Obstacle::readonlyfolderonfull && c.grows);
        const std::vector<std::string> failures = c.write(folder);
        if (mustfail) {
            ASSERT_FALSE(failures.empty()) << "the write did not fail";
            for (const auto& text : failures) EXPECT_EQ(text, c.failure(path));
            EXPECT_TRUE(samebytes(filebytes(path), c.oldbytes)) << "the old file was damaged";
        } else {
            EXPECT_EQ(failures, std::vector<std::string>{});
            EXPECT_TRUE(samebytes(filebytes(path), c.newbytes(folder)));
        }
        EXPECT_EQ(namesin(folder), names) << "a temporary file was left behind";
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u) << "the file's mode changed";

        if (obstacle == Obstacle::fulldisk) {
            // With room again, the same write goes through and keeps the user's lines.
            ASSERT_EQ(::unlink((disk + "/filler").c_str()), 0);
            EXPECT_EQ(c.write(folder), std::vector<std::string>{});
            EXPECT_TRUE(samebytes(filebytes(path), c.newbytes(folder)));
            EXPECT_EQ(namesin(folder), names);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Reliability, RewriteExisting,
                         ::testing::Combine(::testing::ValuesIn(rewrites),
                                            ::testing::Values(Obstacle::fulldisk, Obstacle::readonlymount,
                                                              Obstacle::readonlyfolder,
                                                              Obstacle::readonlyfolderonfull)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    nameof(std::get<1>(info.param));
                         });

}  // namespace
