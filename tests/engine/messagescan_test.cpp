#include "engine/messagescan.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace pellacot {
namespace {

// The messages of a list, handed out in turn; tells when the last was pulled.
class ListSource : public mail::MessageSource {
public:
    explicit ListSource(std::vector<std::string> messages) : messages_(std::move(messages)) {
        for (const std::string& m : messages_) total_ += static_cast<std::int64_t>(m.size());
    }
    mail::Pulled next() override {
        mail::Pulled p;
        const std::lock_guard lock(mutex_);
        if (at_ == messages_.size()) {
            pulledall_ = true;
            changed_.notify_all();
            return p;
        }
        p.kind = mail::Pulled::Kind::message;
        p.text = messages_[at_++];
        setconsumed(consumed_ + static_cast<std::int64_t>(p.text.size()));
        return p;
    }
    // Waits a while for the source to be pulled to its end.
    bool waitforend() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(500), [this] { return pulledall_; });
    }

private:
    std::vector<std::string> messages_;
    std::size_t at_ = 0;
    bool pulledall_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
};

// Small messages with large ones between them: each large one's To names
// thousands of people.
std::vector<std::string> mixedmessages() {
    std::vector<std::string> messages;
    for (int m = 0; m < 12; ++m) {
        for (int i = 0; i < 20; ++i)
            messages.push_back("From: p" + std::to_string(m * 100 + i) + "@example.com\n\n");
        std::string to = "From: big" + std::to_string(m) + "@example.com\nTo: ";
        for (int i = 0; i < 4000; ++i)
            to += "r" + std::to_string(m) + "." + std::to_string(i) + "@example.org, ";
        messages.push_back(to + "\n\n");
    }
    return messages;
}

struct Scan {
    std::vector<mail::MessageAddresses> messages;
    MessageScanStats stats;
};

// Scans with a budget too small for two large messages at once. With
// several threads, the first message is held a while before it is taken, so
// the other threads would have pulled and parsed all they may by then.
Scan scan(unsigned threads, const MessageScanLimits& limits) {
    ListSource source(mixedmessages());
    Scan result;
    MessageScanHandlers handlers;
    handlers.message = [&](const mail::MessageAddresses& found) {
        if (result.messages.empty() && threads > 1) source.waitforend();
        result.messages.push_back(found);
        return true;
    };
    handlers.batchdone = [](std::int64_t) { return true; };
    handlers.failure = [](const std::string&) { return false; };
    EXPECT_EQ(scanmessages(source, mail::ReaderOptions{}, threads, handlers, limits, &result.stats),
              MessageScanEnd::endofsource);
    return result;
}

// Whatever the number of threads, the batches under way never hold more
// than the budget, but for a single message too large to share it, which is
// then parsed alone; and the messages come out as one thread gives them.
TEST(MessageScan, MemoryUnderWayStaysWithinTheBudgetForAnyNumberOfThreads) {
    MessageScanLimits limits;
    limits.budget = 1 << 20;
    const Scan one = scan(1, limits);
    ASSERT_EQ(one.messages.size(), 12u * 21u);
    EXPECT_EQ(one.messages[20].addresses.size(), 4001u);
    for (const unsigned threads : {2u, 4u, 8u}) {
        const Scan many = scan(threads, limits);
        // A large message's batch alone is over the budget.
        EXPECT_GT(many.stats.largestbatch, limits.budget) << threads;
        EXPECT_LE(many.stats.mostcharged, std::max(limits.budget, many.stats.largestbatch)) << threads;
        ASSERT_EQ(many.messages.size(), one.messages.size());
        for (std::size_t i = 0; i < one.messages.size(); ++i)
            ASSERT_EQ(many.messages[i].addresses, one.messages[i].addresses) << threads << " " << i;
    }
}

// Messages with the folders they lie in, every third one read already by
// its source (as an Outlook archive's items are) and the rest as text.
class FolderedSource : public mail::MessageSource {
public:
    explicit FolderedSource(int count) : count_(count) {}
    mail::Pulled next() override {
        mail::Pulled p;
        if (at_ == count_) return p;
        const int n = at_++;
        p.kind = mail::Pulled::Kind::message;
        folder_ = n % 5 == 0 ? std::string() : "Folder " + std::to_string(n % 4);
        p.folder = folder_;
        if (n % 3 == 0) {
            parsed_.clear();
            parsed_.addresses.push_back(
                {"item" + std::to_string(n) + "@example.com", "", "Item", mail::Field::contact});
            p.parsed = &parsed_;
            // Text that must not be read for addresses.
            text_ = "From: wrong@example.com\n\n";
        } else {
            text_ = "From: m" + std::to_string(n) + "@example.com\n\n";
        }
        p.text = text_;
        return p;
    }

private:
    int count_;
    int at_ = 0;
    std::string folder_, text_;
    mail::MessageAddresses parsed_;
};

// Each message comes out with its own folder and its own addresses,
// however the batches are made and reused and whatever the number of
// threads.
TEST(MessageScan, EachMessageKeepsItsFolderAndWhatItsSourceReadForIt) {
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        FolderedSource source(500);
        std::vector<std::pair<std::string, std::string>> got;
        MessageScanHandlers handlers;
        handlers.message = [&](const mail::MessageAddresses& found) {
            got.emplace_back(found.folder, found.addresses.empty() ? "" : found.addresses[0].address);
            return true;
        };
        handlers.batchdone = [](std::int64_t) { return true; };
        handlers.failure = [](const std::string&) { return false; };
        MessageScanLimits limits;
        limits.budget = 4096;
        ASSERT_EQ(scanmessages(source, mail::ReaderOptions{}, threads, handlers, limits),
                  MessageScanEnd::endofsource);
        ASSERT_EQ(got.size(), 500u);
        for (int n = 0; n < 500; ++n) {
            EXPECT_EQ(got[n].first, n % 5 == 0 ? "" : "Folder " + std::to_string(n % 4)) << n;
            EXPECT_EQ(got[n].second, (n % 3 == 0 ? "item" : "m") + std::to_string(n) + "@example.com") << n;
        }
    }
}

}  // namespace
}  // namespace pellacot
