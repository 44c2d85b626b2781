// A run's threads yield to the window's: lowering one thread's priority
// leaves the calling process's other threads as they were, and the threads
// it starts afterwards inherit it (Linux keeps a nice value per thread).

#include "platform/process.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

int nicevalue() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); }

TEST(ThreadPriority, LowersTheCallingThreadAndTheThreadsItStarts) {
    const int window = nicevalue();
    int before = 0, after = 0, started = 0;
    std::thread run([&] {
        before = nicevalue();
        EXPECT_TRUE(pellacot::platform::lowerthreadpriority());
        after = nicevalue();
        std::thread([&] { started = nicevalue(); }).join();
    });
    run.join();
    EXPECT_EQ(before, window);
    EXPECT_GT(after, before) << "a higher nice value is a lower priority";
    EXPECT_EQ(started, after);
    EXPECT_EQ(nicevalue(), window) << "the calling thread alone";
}

}  // namespace
