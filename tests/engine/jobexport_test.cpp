// What a run leaves at its output path beyond the plain address list: an
// address-book file written whole at the end (and what a stop does to it),
// the null device as output or excluded file, and an output that a
// spreadsheet opens.

#include "engine/checks.hpp"

#include "output/exportwriter.hpp"
#include "platform/files.hpp"
#include "support/exportrun.hpp"
#include "support/systemfiles.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace pellacot {
namespace {

using testing::exists;
using testing::namesin;
using testing::readbytes;
using testing::TempFolder;
using Names = std::set<std::string>;

// Stops the run once `stopwhen` says so, and stays stopped, as a signal does.
class StopEvents : public HarvestEvents {
public:
    bool cancelled() override {
        if (!stopped && stopwhen && stopwhen()) stopped = true;
        return stopped;
    }
    void found(std::string_view, std::string_view) override { ++found_; }
    void failed(const HarvestError& error) override { failures.push_back(error.message); }

    std::function<bool()> stopwhen;
    bool stopped = false;
    int found_ = 0;
    std::vector<std::string> failures;
};

// A mailbox of n distinct addresses, one a line.
std::string mailof(int n) {
    std::string mail;
    char line[64];
    for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "To: <user%06d@example.org>\r\n", i);
        mail += line;
    }
    return mail;
}

// Whether a file other than the known ones has bytes in it: an export's new
// file, under a name of its own until it is whole.
bool newfilegrows(const TempFolder& dir, const Names& known) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::error_code ec;
        if (known.count(entry.path().filename().string()) == 0 && entry.is_regular_file(ec) &&
            entry.file_size(ec) > 0)
            return true;
    }
    return false;
}

HarvestRequest exportrequest(const TempFolder& dir, ExportFormat format, const std::string& output) {
    HarvestRequest request = testing::exportrun({dir / "mail.dbx"}, dir / output, format);
    request.filter.longeron = false;
    request.overwrite = true;
    return request;
}

// A stop that comes while the address-book file is written ends the run
// there: the path keeps the old file, or nothing, and no part of the new
// one is left anywhere. Unstopped, the file is exactly the export of the
// contacts and the only file the run leaves.
TEST(JobExport, AStopWhileTheFileIsWrittenLeavesTheOldFileOrNothing) {
    struct Case {
        ExportFormat format;
        const char* output;
        bool oldfile;
        bool stop;
    } const cases[] = {
        {ExportFormat::vcard, "c.vcf", false, true},      {ExportFormat::vcard, "c.vcf", true, true},
        {ExportFormat::json, "c.json", false, true},      {ExportFormat::csvoutlook, "c.csv", true, true},
        {ExportFormat::mutt, "aliases", false, true},     {ExportFormat::vcard, "c.vcf", true, false},
        {ExportFormat::csvgoogle, "c.csv", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(exportformatname(c.format)) + (c.oldfile ? ", old file" : ", new file") +
                     (c.stop ? ", stopped" : ""));
        TempFolder dir;
        dir.write("mail.dbx", mailof(40000));  // some megabytes in every format
        const std::string old = "the old file\r\n";
        if (c.oldfile) dir.write(c.output, old);
        const HarvestRequest request = exportrequest(dir, c.format, c.output);
        Names before = namesin(dir);
        before.insert(c.output);
        StopEvents events;
        // Looked at only once every address is kept, which keeps the scan quick.
        if (c.stop) events.stopwhen = [&] { return events.found_ == 40000 && newfilegrows(dir, before); };

        const HarvestResult result = runharvest(request, events);

        EXPECT_TRUE(events.failures.empty());
        ASSERT_EQ(events.found_, 40000) << "the scan itself was never stopped";
        if (c.stop) {
            EXPECT_EQ(result.outcome, HarvestOutcome::cancelled);
            EXPECT_TRUE(result.exportstopped);
            if (c.oldfile) {
                EXPECT_EQ(readbytes(request.outputpath), std::optional<std::string>(old));
            } else {
                EXPECT_FALSE(exists(request.outputpath));
            }
        } else {
            EXPECT_EQ(result.outcome, HarvestOutcome::complete);
            EXPECT_FALSE(result.exportstopped);
            EXPECT_TRUE(readbytes(request.outputpath) == exportcontacts(c.format, result.contacts));
        }
        Names left = before;
        if (!c.oldfile && c.stop) left.erase(c.output);
        EXPECT_EQ(namesin(dir), left) << "nothing else is left in the folder";
    }
}

// A stop during the scan ends the scan; what was kept until then is written
// as a whole file, which the stop does not cut short.
TEST(JobExport, AStopDuringTheScanWritesWhatWasKeptWhole) {
    for (const ExportFormat format :
         {ExportFormat::vcard, ExportFormat::json, ExportFormat::csvthunderbird}) {
        SCOPED_TRACE(exportformatname(format));
        TempFolder dir;
        dir.write("mail.dbx", mailof(100000));
        const HarvestRequest request = exportrequest(dir, format, "out");
        StopEvents events;
        events.stopwhen = [&] { return events.found_ >= 30000; };
        const HarvestResult result = runharvest(request, events);
        EXPECT_EQ(result.outcome, HarvestOutcome::cancelled);
        EXPECT_FALSE(result.exportstopped);
        ASSERT_GE(result.contacts.size(), 30000u);
        ASSERT_LT(result.contacts.size(), 100000u);
        EXPECT_TRUE(readbytes(request.outputpath) == exportcontacts(format, result.contacts));
        EXPECT_EQ(namesin(dir), (Names{"mail.dbx", "out"}));
    }
}

// The null device takes an output or an excluded list as grep's output
// there does: without -y, in every format, through a link; and it clashes
// with no other file of the run. Other devices stay refused.
TEST(JobOutput, TheNullDeviceTakesTheOutputAndTheExcludedList) {
    const std::string null = testing::nulldevice();
    struct Case {
        const char* name;
        std::string output;  // a name in the folder, or the null device
        std::optional<std::string> excluded;
        OutputFormat format = OutputFormat::txt;
    } const cases[] = {
        {"output", null, std::nullopt},
        {"excluded list", "out.txt", null},
        {"both", null, null},
        {"output through a link", "null", std::nullopt},
        {"export", null, null, OutputFormat::exported},
        {"NUL-separated", null, std::nullopt, OutputFormat::nul},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool throughlink = c.output == "null";
        if (throughlink && testing::skippedcase(c.name, testing::nosymlinks())) continue;
        TempFolder dir;
        dir.write("mail.dbx", "<a@b.cd> <e@f.gh> <toolongaddress@example.org>");
        if (throughlink) {
            ASSERT_TRUE(testing::makesymlink(null, dir / "null"));
        }
        HarvestRequest request;
        request.mailboxes = {dir / "mail.dbx"};
        request.outputpath = c.output == null ? c.output : dir / c.output;
        request.excludedpath = c.excluded;
        request.filter.longeron = true;
        request.filter.longerthan = "10";
        request.format = c.format;
        request.exportformat = ExportFormat::vcard;
        EXPECT_FALSE(checkrequest(request).has_value());
        StopEvents events;
        const HarvestResult result = runharvest(request, events);
        EXPECT_EQ(result.outcome, HarvestOutcome::complete);
        EXPECT_TRUE(events.failures.empty()) << events.failures.front();
        EXPECT_EQ(result.kept, 2);
        Names left = {"mail.dbx"};
        if (throughlink) left.insert("null");
        if (c.output == "out.txt") {
            left.insert("out.txt");
            EXPECT_EQ(readbytes(request.outputpath),
                      std::optional<std::string>("E-mail Address\r\na@b.cd\r\ne@f.gh\r\n"));
        }
        EXPECT_EQ(namesin(dir), left);
        const auto device = platform::statpath(null);
        ASSERT_TRUE(device.has_value());
        EXPECT_TRUE(device->nulldevice) << null << " is still the device";
    }
    if (testing::skippedcase("other devices", testing::nodevices())) return;
    for (const std::string device : {"/dev/zero", "/dev/full"}) {
        SCOPED_TRACE(device);
        HarvestRequest request;
        TempFolder dir;
        request.mailboxes = {dir.write("mail.dbx", "<a@b.cd>")};
        request.outputpath = device;
        request.overwrite = true;
        const auto refusal = checkrequest(request);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->message, "Error: Unable to write to output-file: " + device +
                                        "... please enter a valid path... see input data!");
        request.outputpath = dir / "out.txt";
        request.excludedpath = device;
        ASSERT_TRUE(checkrequest(request).has_value());
    }
}

// An output that a spreadsheet opens (".csv") holds an address read from a
// header that would run as a formula as text, behind an apostrophe. The
// byte scan's addresses, and every output of another name, stay as they are.
TEST(JobOutput, ASpreadsheetOutputHoldsFormulaAddressesAsText) {
    const std::string mbox =
        "From a@b Mon Jan  6 10:00:00 2003\n"
        "From: Someone <=1+1@example.com>\n"
        "To: =cmd|'/Ccalc'!A0@example.org, -plain@example.org, +1@example.org, -x|y@example.org\n"
        "Cc: plain@example.org\n"
        "\n"
        "body\n";
    const std::string asis =
        "E-mail Address\r\n=1+1@example.com\r\n=cmd|'/ccalc'!a0@example.org\r\n-plain@example.org\r\n"
        "+1@example.org\r\n-x|y@example.org\r\nplain@example.org\r\n";
    const std::string astext =
        "E-mail Address\r\n'=1+1@example.com\r\n'=cmd|'/ccalc'!a0@example.org\r\n-plain@example.org\r\n"
        "'+1@example.org\r\n'-x|y@example.org\r\nplain@example.org\r\n";
    const std::string bytes = "<-abc@x.org> <A@b.cd> <--1@x.org>";
    struct Case {
        HarvestMode mode;
        const char* output;
        std::string expected;
    } const cases[] = {
        {HarvestMode::contacts, "out.csv", astext},
        {HarvestMode::contacts, "OUT.CSV", astext},
        {HarvestMode::contacts, "out.txt", asis},
        {HarvestMode::bytes, "out.csv", "E-mail Address\r\n-abc@x.org\r\na@b.cd\r\n--1@x.org\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output + std::string(c.mode == HarvestMode::bytes ? " byte scan" : " contacts"));
        TempFolder dir;
        HarvestRequest request;
        request.mode = c.mode;
        request.mailboxes = {dir.write("mail.mbox", c.mode == HarvestMode::bytes ? bytes : mbox)};
        request.outputpath = dir / c.output;
        request.filter.longeron = false;
        request.temporaryfolder = dir.path();
        StopEvents events;
        const HarvestResult result = runharvest(request, events);
        ASSERT_EQ(result.outcome, HarvestOutcome::complete);
        EXPECT_EQ(readbytes(request.outputpath), std::optional<std::string>(c.expected));
    }
}

}  // namespace
}  // namespace pellacot
