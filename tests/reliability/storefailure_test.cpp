// The settings file, a filter file and a history file that cannot be written:
// a missing folder, a read-only file, a read-only folder, a full disk. Each
// write reports the failure and leaves an existing file as it was.

#include "filter/filterfile.hpp"
#include "reliability.hpp"
#include "settings/history.hpp"
#include "settings/settings.hpp"
#include "support/scripteddesktop.hpp"

#include <sys/stat.h>
#include <fstream>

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

// /dev/full: the name opens, every write reports a full disk.
TEST(ReliabilityStoreFailure, DevFullRefusesSettingsAndFilter) {
    if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const SaveSettingsResult settings = savesettings("/dev/full", defaultsettings("/tmp"));
    EXPECT_FALSE(settings.ok);
    EXPECT_EQ(settings.message(), "Unable to write to /dev/full");
    EXPECT_FALSE(writefilterfile("/dev/full", ExcludeFilter{}));
}

}  // namespace
