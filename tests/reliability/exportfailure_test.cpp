// An address-book file that cannot be written whole, for real: a full disk
// under it, or a limit on the size of the process's files. A run fails with
// the output file's message, and so does the window's Export found as...;
// either leaves the old file, or none, and never a part of the new one.

#include "engine/checks.hpp"
#include "reliability.hpp"

#include <sys/resource.h>
#include <csignal>
#include <set>

using namespace pellacot;
using namespace pellacot::testing;

namespace {

enum class Way { fulldisk, filesizelimit };
enum class Writer { run, window };

struct ExportFailure {
    const char* name;
    Writer writer;
    Way way;
    ExportFormat format;
    bool oldfile;
};

void PrintTo(const ExportFailure& c, std::ostream* os) { *os << c.name; }

const ExportFailure exportfailures[] = {
    {"RunVcardFullDisk", Writer::run, Way::fulldisk, ExportFormat::vcard, false},
    {"RunVcardFullDiskOldFile", Writer::run, Way::fulldisk, ExportFormat::vcard, true},
    {"RunJsonFileSizeLimit", Writer::run, Way::filesizelimit, ExportFormat::json, false},
    {"RunCsvGoogleFileSizeLimitOldFile", Writer::run, Way::filesizelimit, ExportFormat::csvgoogle, true},
    {"RunMuttFullDisk", Writer::run, Way::fulldisk, ExportFormat::mutt, false},
    {"RunCsvOutlookFileSizeLimit", Writer::run, Way::filesizelimit, ExportFormat::csvoutlook, false},
    {"WindowVcardFullDiskOldFile", Writer::window, Way::fulldisk, ExportFormat::vcard, true},
    {"WindowCsvThunderbirdFileSizeLimit", Writer::window, Way::filesizelimit, ExportFormat::csvthunderbird,
     false},
};

// Keeps the failures the run tells.
class FailureEvents : public HarvestEvents {
public:
    void failed(const HarvestError& error) override { failures.push_back(error); }
    std::vector<HarvestError> failures;
};

std::set<std::string> namesin(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

void checkexportfailure(const ExportFailure& c, const TempFolder& dir) {
    // Some megabytes in every format, far past the room below.
    const auto addresses = manyaddresses(40000);
    const std::string mailbox = dir.write("mail.dbx", mailboxof(addresses));
    const std::string folder = dir.file("out");
    if (c.way == Way::fulldisk) {
        privatemounts();
        mounttmpfs(folder, "512k");
    } else {
        ::mkdir(folder.c_str(), 0777);
    }
    const std::string output = folder + "/contacts";
    const std::string old = "the old file\r\n";
    if (c.oldfile) writebytes(output, old);
    if (c.way == Way::filesizelimit) {
        // A write past the limit fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{512 * 1024, 512 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) skipchild("setrlimit(RLIMIT_FSIZE) refused");
    }

    std::optional<HarvestError> error;
    if (c.writer == Writer::run) {
        HarvestRequest request;
        request.mailboxes = {mailbox};
        request.outputpath = output;
        request.filter.longeron = false;
        request.format = OutputFormat::exported;
        request.exportformat = c.format;
        request.writeeachaddress = false;
        request.overwrite = true;
        FailureEvents events;
        const HarvestResult result = runharvest(request, events);
        EXPECT_EQ(result.outcome, HarvestOutcome::failed);
        EXPECT_EQ(result.kept, 40000);
        ASSERT_EQ(events.failures.size(), 1u) << "told once";
        error = events.failures[0];
    } else {
        std::vector<Contact> contacts;
        for (const auto& a : addresses) contacts.push_back({a, "Name of " + a, 1, {}, {}});
        error = exportcontactsto(output, c.format, contacts, {mailbox});
    }
    ASSERT_TRUE(error.has_value()) << "the failed write went unreported";
    EXPECT_EQ(error->kind, ErrorKind::failure);
    EXPECT_EQ(error->message, outputwritemessage(output));
    if (c.oldfile) {
        EXPECT_EQ(filebytes(output), old);
        EXPECT_EQ(namesin(folder), std::set<std::string>{"contacts"}) << "no part of the new file is left";
    } else {
        EXPECT_FALSE(exists(output));
        EXPECT_EQ(namesin(folder), std::set<std::string>{}) << "no part of the new file is left";
    }
}

class ExportWriteFailure : public ::testing::TestWithParam<ExportFailure> {};

TEST_P(ExportWriteFailure, IsReportedAndLeavesTheOldFileOrNone) {
    const ExportFailure& c = GetParam();
    const TempFolder dir;
    PELLACOT_EXPECT_CHILD([&] { checkexportfailure(c, dir); });
}

INSTANTIATE_TEST_SUITE_P(Reliability, ExportWriteFailure, ::testing::ValuesIn(exportfailures),
                         [](const ::testing::TestParamInfo<ExportFailure>& info) { return info.param.name; });

}  // namespace
