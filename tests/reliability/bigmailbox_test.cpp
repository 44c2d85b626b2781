// A mailbox past 2 GiB scans to its very last byte: sizes and positions are
// 64-bit all the way from the size query to the progress report.

#include "ui/windowrun.hpp"
#include "recordinghost.hpp"
#include "reliability.hpp"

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
    EXPECT_EQ(host.foundlist, mailbox.addresses());
    EXPECT_EQ(filebytes(request.outputpath), outputof(mailbox.addresses()));
    EXPECT_EQ(host.range, SparseMailbox::size);
    EXPECT_EQ(host.progress, SparseMailbox::size);
    EXPECT_NE(host.status.find(". Found 5 addresses."), std::string::npos) << host.status;
    EXPECT_FALSE(host.runflags.running);
    EXPECT_EQ(host.enablecalls, 1);
}
