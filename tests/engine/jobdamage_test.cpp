// Contacts mode counts damage among the messages it counts: a run that stops
// early says nothing of messages read ahead on other threads and never
// handed out.

#include "engine/job.hpp"

#include "support/dbxwriter.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <string>
#include <vector>

namespace pellacot {
namespace {

class StopAfterFirst : public HarvestEvents {
public:
    explicit StopAfterFirst(bool stop) : stop_(stop) {}
    void found(std::string_view, std::string_view) override {
        // Time for the threads that read ahead to do so.
        if (stop_ && !cancel_) ::usleep(200000);
        cancel_ = stop_;
    }
    bool cancelled() override { return cancel_; }

private:
    bool stop_;
    bool cancel_ = false;
};

TEST(JobContacts, DamageNeverExceedsTheMessagesCounted) {
    // Every message comes back from the free space of a file whose tree is
    // gone, and so counts as damaged.
    std::vector<testing::DbxMessage> messages;
    for (int i = 0; i < 2000; ++i)
        messages.push_back({"From: s" + std::to_string(i) + "@example.org\r\n\r\nx"});
    testing::DbxLayout layout = testing::makedbx(messages);
    testing::putword(layout.bytes, 0xE4, 0x7FFFFF00);
    testing::TempFolder dir;
    const std::string mailbox = dir.write("broken.dbx", layout.bytes);
    for (const unsigned threads : {1u, 3u}) {
        for (const bool stop : {false, true}) {
            SCOPED_TRACE(std::to_string(threads) + " threads" + (stop ? ", stopped" : ""));
            HarvestRequest request;
            request.mode = HarvestMode::contacts;
            request.mailboxes = {mailbox};
            request.outputpath = dir / "out.txt";
            request.overwrite = true;
            request.threads = threads;
            StopAfterFirst events(stop);
            const HarvestResult result = runharvest(request, events);
            EXPECT_EQ(result.outcome, stop ? HarvestOutcome::cancelled : HarvestOutcome::complete);
            EXPECT_LE(result.damaged, result.messages);
            if (!stop) {
                EXPECT_EQ(result.damaged, 2000);
            }
            if (stop) {
                EXPECT_LT(result.messages, 2000);
            }
        }
    }
}

}  // namespace
}  // namespace pellacot
