// A mailbox past 2 GiB scans to its very last byte: sizes and positions are
// 64-bit all the way from the size query to the progress report.

#include "reliability.hpp"
#include "support/recordinghost.hpp"
#include "ui/windowrun.hpp"

using namespace pellacot;
using namespace pellacot::testing;

TEST(ReliabilityBigMailbox, ThreeGibScansCompletely) {
    HoleDir dir;
    SparseMailbox mailbox(dir.file("big.dbx"));
    ASSERT_TRUE(mailbox.ok()) << "cannot make a sparse file of 3 GiB in " << dir.path();

    RecordingHost host;
    RunRequest request;
    request.mailboxpath = mailbox.path();
    request.outputpath = dir.file("out.txt");
    request.outputfolder = dir.path();
    request.separatorcode = "13&10";
    const RunResult result = runinwindow(request, host);

    EXPECT_EQ(result.outcome, RunOutcome::complete);
    EXPECT_EQ(host.foundLB, mailbox.addresses());
    EXPECT_EQ(filebytes(request.outputpath), outputof(mailbox.addresses()));
    EXPECT_EQ(host.progressmaximum, SparseMailbox::size);
    EXPECT_EQ(host.lastprogress(), SparseMailbox::size);
    EXPECT_NE(host.laststatus().find(". Found 5 addresses."), std::string::npos) << host.laststatus();
    EXPECT_FALSE(host.runflags.running);
    EXPECT_EQ(host.enables, 1);
}
