// The window's run on a thread of its own tells the window exactly what the
// run on the window's thread tells it, in the same order, boxes included;
// and a window that goes away in the middle of a run is never reached again.

#include "ui/runthread.hpp"

#include "support/eventwait.hpp"
#include "support/recordinghost.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace pellacot {
namespace {

using testing::RecordingHost;
using testing::TempFolder;
using testing::writebytes;

std::string manyaddresses(int count, const std::string& domain) {
    std::string mail;
    for (int i = 0; i < count; ++i) mail += "To: <User" + std::to_string(i) + "@" + domain + ">\r\n";
    return mail;
}

struct Scene {
    explicit Scene(const std::string& mailbox) {
        request.mailboxpath = dir / "Inbox.dbx";
        request.outputpath = dir / "Pellacot_Output.txt";
        request.outputfolder = dir.path();
        request.filter.longerthan = "30";
        request.threads = 2;
        writebytes(request.mailboxpath, mailbox);
        host.outputE = request.outputpath;
    }
    TempFolder dir;
    RunRequest request;
    RecordingHost host;
};

// What both runs must agree on: every event but the elapsed time in the end
// status, and the lists; each scene's folder written as <dir>.
std::vector<std::string> comparable(const Scene& s) {
    const auto plain = [&](std::string e) {
        for (std::size_t at; (at = e.find(s.dir.path())) != std::string::npos;)
            e.replace(at, s.dir.path().size(), "<dir>");
        return e;
    };
    std::vector<std::string> events;
    for (const std::string& e : s.host.events)
        events.push_back(e.rfind("status:End of searching! It took ", 0) == 0 ? "status:End of searching!"
                                                                              : plain(e));
    for (const std::string& e : s.host.desk.opened) events.push_back("opened:" + plain(e));
    for (const std::string& a : s.host.foundLB) events.push_back("found:" + a);
    for (const std::string& a : s.host.excludedLB) events.push_back("excluded:" + a);
    return events;
}

void runonthread(Scene& s, bool lockstep = false) {
    RunThread runner(s.host, [] {});
    runner.setlockstep(lockstep);
    bool ended = false;
    QObject::connect(&runner, &RunThread::ended, &runner, [&] { ended = true; });
    ASSERT_TRUE(runner.start(s.request));
    EXPECT_TRUE(runner.active());
    EXPECT_FALSE(runner.start(s.request)) << "one run at a time";
    ASSERT_TRUE(testing::processuntil([&] { return ended; }));
    EXPECT_FALSE(runner.active());
}

TEST(RunThread, TellsTheWindowWhatTheRunOnItsThreadTellsInTheSameOrder) {
    struct Case {
        const char* name;
        int addresses;
        bool overwrite;  // an output file exists: the question before the run
        Answer closing;
    } const cases[] = {
        {"a few addresses", 10, false, Answer::yes},
        {"many, past one part of the parallel scan", 200000, true, Answer::no},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mailbox = manyaddresses(c.addresses, "a-rather-long-domain.example.org") +
                                    manyaddresses(c.addresses / 2, "x.org");
        Scene onwindow(mailbox), onthread(mailbox);
        for (Scene* s : {&onwindow, &onthread}) {
            if (c.overwrite) {
                writebytes(s->request.outputpath, "old");
                s->host.desk.answers.push_back(Answer::yes);
            }
            s->host.desk.answers.push_back(c.closing);
        }
        const RunResult direct = runinwindow(onwindow.request, onwindow.host);
        ASSERT_EQ(direct.outcome, RunOutcome::complete);
        runonthread(onthread);

        EXPECT_EQ(comparable(onthread), comparable(onwindow));
        EXPECT_EQ(onthread.host.desk.boxes.size(), c.overwrite ? 2u : 1u);
        EXPECT_EQ(onthread.host.lastprogress(), onwindow.host.lastprogress());
        EXPECT_EQ(onthread.host.pumps, 0) << "the window is never asked to pump";
        EXPECT_FALSE(onthread.host.runflags.running);
    }
}

// Cancel from the window's thread: the run stops at its next look at the
// flag, tells what a cancelled run tells, and the thread ends.
TEST(RunThread, CancelStopsTheRunOnItsThread) {
    Scene s(manyaddresses(50000, "x.org"));
    s.host.onfound = [](RecordingHost& h) {
        if (h.foundLB.size() == 100) cancelinwindow(h);
    };
    runonthread(s, true);
    EXPECT_TRUE(s.host.hasevent("status:Cancelled searching!!"));
    EXPECT_FALSE(s.host.hasevent("box:"));
    EXPECT_LT(s.host.foundLB.size(), 50000u);
    EXPECT_EQ(s.host.events.back(), "enableitems");
}

// A window that goes away stops the run: questions still to come get their
// fallback (no box), nothing more reaches the window, and the thread has
// ended when stop returns.
TEST(RunThread, StopEndsTheRunWithoutReachingTheWindowAgain) {
    Scene s(manyaddresses(200000, "x.org"));
    RunThread runner(s.host, [] {});
    ASSERT_TRUE(runner.start(s.request));
    ASSERT_TRUE(testing::processuntil([&] { return s.host.foundLB.size() > 10; }));
    runner.stop();
    EXPECT_FALSE(runner.active());
    const std::vector<std::string> events = s.host.events;
    const std::size_t found = s.host.foundLB.size();
    QTest::qWait(3 * RunThread::drainmilliseconds);
    EXPECT_EQ(s.host.events, events);
    EXPECT_EQ(s.host.foundLB.size(), found);
    EXPECT_TRUE(s.host.desk.boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(s.dir / temporaryname)) << "the run closed as a cancelled one";
}

// Found and excluded entries told one after another wait as one batch: the
// window takes them in one call, each list's in order; what the run tells
// in between (a status, a box) splits the batches, so it still comes after
// the entries before it and before those after it.
TEST(RunBridge, EntriesThatWaitTogetherComeInOneCall) {
    std::vector<std::string> seen;
    RunBridge bridge([&](std::int64_t position) { seen.push_back("progress:" + std::to_string(position)); },
                     [&](std::vector<FoundEntry>& found, std::vector<std::string>& excluded) {
                         std::string call = "entries:";
                         for (const FoundEntry& e : found) call += " found " + e.address + "/" + e.name;
                         for (const std::string& e : excluded) call += " excluded " + e;
                         seen.push_back(call);
                     });
    bridge.postfound({"a@x.org", ""});
    bridge.postexcluded("long@x.org");
    bridge.postfound({"b@x.org", "Bea"});
    bridge.postprogress(10);
    bridge.postprogress(20);
    bridge.postfound({"c@x.org", ""});
    bridge.post([&] { seen.push_back("status"); });
    bridge.postexcluded("d@x.org");
    bridge.drain();
    EXPECT_EQ(seen, (std::vector<std::string>{"entries: found a@x.org/ found b@x.org/Bea excluded long@x.org",
                                              "progress:20", "entries: found c@x.org/", "status",
                                              "entries: excluded d@x.org"}));
    seen.clear();
    bridge.drain();
    EXPECT_TRUE(seen.empty()) << "a batch is taken once";
}

}  // namespace
}  // namespace pellacot
