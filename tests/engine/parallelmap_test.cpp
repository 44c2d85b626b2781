#include "engine/parallelmap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pellacot {
namespace {

using namespace std::chrono_literals;

// Aborts the test program when a test has not ended long after it should
// have: a map that fails to stop hangs, and a hang must fail, not wait for
// the harness. Not a measure of speed: the bound is far above any run.
class Watchdog {
public:
    explicit Watchdog(const char* what)
        : thread_([this, what] {
              std::unique_lock lock(mutex_);
              if (!changed_.wait_for(lock, 120s, [this] { return done_; })) {
                  std::fprintf(stderr, "watchdog: %s did not end\n", what);
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread thread_;
};

struct Shape {
    unsigned workers;
    bool producerthread;
};

std::string describe(const Shape& shape) {
    return std::to_string(shape.workers) + "workers" + (shape.producerthread ? "Producer" : "Caller");
}
std::string shapename(const testing::TestParamInfo<Shape>& info) { return describe(info.param); }
void PrintTo(const Shape& shape, std::ostream* out) { *out << describe(shape); }

class ParallelMapTest : public testing::TestWithParam<Shape> {
protected:
    ParallelMapLimits<int, int> limits(std::size_t items) const {
        ParallelMapLimits<int, int> l;
        l.workers = GetParam().workers;
        l.producerthread = GetParam().producerthread;
        l.items = items;
        return l;
    }
};

// Makes 0, 1, ... up to count; throws at `throwat` when asked to.
struct Counter {
    int count;
    int throwat = -1;
    int next = 0;
    std::optional<int> operator()() {
        if (next == throwat) throw std::runtime_error("producer failed at " + std::to_string(next));
        if (next == count) return std::nullopt;
        return next++;
    }
};

// A map that sleeps a random while before it answers, so that the workers
// finish out of order.
struct SlowSquare {
    std::minstd_rand random;
    int throwat = -1;
    int operator()(int item) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
        if (item == throwat) throw std::runtime_error("map failed at " + std::to_string(item));
        return item * item;
    }
};

TEST_P(ParallelMapTest, ResultsComeInTheItemsOrderWhateverTheWorkersTake) {
    const Watchdog watchdog("the ordered map");
    std::atomic<unsigned> seed{1};
    ParallelMap<int, int> map(limits(7), Counter{300},
                              [&seed](std::stop_token) { return SlowSquare{std::minstd_rand(seed++)}; });
    std::vector<int> results;
    while (const auto result = map.next()) results.push_back(*result);
    ASSERT_EQ(results.size(), 300u);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(results[i], i * i) << i;
    EXPECT_FALSE(map.next()) << "nothing after the end";
}

// The items under way are counted from the moment the producer makes them
// until the caller asks for the result after theirs; the cost from the
// moment a thread starts to map them. Neither may pass its bound, but for an
// item too costly to share the budget, which is then mapped alone, by the
// calling thread.
TEST_P(ParallelMapTest, ItemsAndCostUnderWayStayWithinTheirBounds) {
    const Watchdog watchdog("the bounded map");
    constexpr std::size_t items = 5;
    constexpr std::size_t budget = 100;
    constexpr int count = 400;
    auto l = limits(items);
    l.budget = budget;
    // Costs 1 to 40 and now and then one of 150, over the budget; the
    // result costs what its item did.
    const auto costof = [](int item) -> std::size_t { return item % 37 == 5 ? 150 : 1 + item * 7 % 40; };
    l.itemcost = costof;
    l.resultcost = costof;

    std::mutex mutex;
    std::size_t made = 0, mostmade = 0;    // made, the caller not done with them
    std::size_t mapped = 0, mostcost = 0;  // cost of those a thread started to map
    std::vector<int> alonewrong, offcaller;
    const std::thread::id caller = std::this_thread::get_id();
    Counter counter{count};
    const auto produce = [&]() -> std::optional<int> {
        const auto item = counter();
        const std::lock_guard lock(mutex);
        if (item) mostmade = std::max(mostmade, ++made);
        return item;
    };
    std::atomic<unsigned> seed{3};
    const auto makemapper = [&](std::stop_token) {
        return [&, random = std::minstd_rand(seed++)](int item) mutable {
            {
                const std::lock_guard lock(mutex);
                mapped += costof(item);
                if (costof(item) > budget) {
                    if (mapped != costof(item)) alonewrong.push_back(item);
                    if (std::this_thread::get_id() != caller) offcaller.push_back(item);
                } else {
                    mostcost = std::max(mostcost, mapped);
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
            return item;
        };
    };
    ParallelMap<int, int> map(l, produce, makemapper);
    std::vector<int> results;
    while (const auto result = map.next()) {
        results.push_back(*result);
        // A slow caller lets the results pile up to the bound.
        if (*result % 50 < 10) std::this_thread::sleep_for(2ms);
        const std::lock_guard lock(mutex);
        --made;
        mapped -= costof(*result);
    }
    ASSERT_EQ(results.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) ASSERT_EQ(results[i], i);
    EXPECT_LE(mostmade, items);
    EXPECT_LE(mostcost, budget);
    EXPECT_EQ(alonewrong, std::vector<int>{}) << "mapped while others were under way";
    EXPECT_EQ(offcaller, std::vector<int>{}) << "mapped off the calling thread";
    const ParallelMapStats stats = map.stats();
    EXPECT_EQ(stats.largestcharge, 150u);
    EXPECT_LE(stats.mostcharged, 150u);
}

// A caller that stops early (here: destroys the map) stops the producer and
// the workers wherever they are, a map in progress through its stop token,
// and joins them all before the destructor returns.
TEST_P(ParallelMapTest, AMapDestroyedMidwayStopsAndJoinsEveryThread) {
    const Watchdog watchdog("stopping the map");
    std::atomic<int> mappers{0};
    std::atomic<int> produced{0};
    // Items 3 and up block their worker until the stop.
    struct Blocking {
        std::stop_token stop;
        std::atomic<int>* mappers;
        Blocking(std::stop_token s, std::atomic<int>* m) : stop(std::move(s)), mappers(m) { ++*mappers; }
        Blocking(const Blocking&) = delete;
        ~Blocking() { --*mappers; }
        int operator()(int item) {
            while (item >= 3 && !stop.stop_requested()) std::this_thread::sleep_for(100us);
            return item;
        }
    };
    {
        ParallelMap<int, int> map(
            limits(6), [&]() -> std::optional<int> { return produced++; },  // never ends by itself
            [&mappers](std::stop_token stop) { return Blocking(std::move(stop), &mappers); });
        for (int i = 0; i < 3; ++i) {
            const auto result = map.next();
            ASSERT_TRUE(result);
            EXPECT_EQ(*result, i);
        }
        if (GetParam().workers > 0) {
            // Let the workers take the blocking items and the producer fill the window.
            while (produced < 6) std::this_thread::sleep_for(1ms);
        }
    }
    EXPECT_EQ(mappers, 0) << "a thread that mapped is still running";
}

// An exception in a map takes its result's place: every result before it
// comes out, then next() throws it, and the map is over.
TEST_P(ParallelMapTest, AnExceptionInAMapComesOutInItsPlace) {
    const Watchdog watchdog("a failing map");
    std::atomic<unsigned> seed{5};
    ParallelMap<int, int> map(limits(9), Counter{200}, [&seed](std::stop_token) {
        return SlowSquare{std::minstd_rand(seed++), 57};
    });
    std::vector<int> results;
    try {
        while (const auto result = map.next()) results.push_back(*result);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "map failed at 57");
    }
    ASSERT_EQ(results.size(), 57u);
    for (int i = 0; i < 57; ++i) ASSERT_EQ(results[i], i * i);
    EXPECT_FALSE(map.next()) << "the map is over after a failure";
}

TEST_P(ParallelMapTest, AnExceptionInTheProducerComesOutInItsPlace) {
    const Watchdog watchdog("a failing producer");
    std::atomic<unsigned> seed{9};
    ParallelMap<int, int> map(limits(4), Counter{200, 23},
                              [&seed](std::stop_token) { return SlowSquare{std::minstd_rand(seed++)}; });
    std::vector<int> results;
    EXPECT_THROW(
        {
            while (const auto result = map.next()) results.push_back(*result);
        },
        std::runtime_error);
    ASSERT_EQ(results.size(), 23u);
    for (int i = 0; i < 23; ++i) ASSERT_EQ(results[i], i * i);
    EXPECT_FALSE(map.next());
}

INSTANTIATE_TEST_SUITE_P(Shapes, ParallelMapTest,
                         testing::Values(Shape{0, false}, Shape{1, false}, Shape{2, false}, Shape{4, false},
                                         Shape{1, true}, Shape{3, true}, Shape{8, true}),
                         shapename);

// With no workers the calling thread makes and maps each item in turn, only
// when it asks for the next result: nothing runs ahead of it.
TEST(ParallelMap, WithoutWorkersTheCallerDoesEverythingInTurn) {
    std::vector<std::string> steps;
    ParallelMapLimits<int, int> limits;
    limits.workers = 0;
    limits.items = 1;
    const std::thread::id caller = std::this_thread::get_id();
    int next = 0;
    ParallelMap<int, int> map(
        limits,
        [&]() -> std::optional<int> {
            if (next == 3) return std::nullopt;
            steps.push_back("make " + std::to_string(next));
            return next++;
        },
        [&](std::stop_token) {
            return [&](int item) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                steps.push_back("map " + std::to_string(item));
                return item;
            };
        });
    while (const auto result = map.next()) steps.push_back("got " + std::to_string(*result));
    EXPECT_EQ(steps, (std::vector<std::string>{"make 0", "map 0", "got 0", "make 1", "map 1", "got 1",
                                               "make 2", "map 2", "got 2"}));
}

}  // namespace
}  // namespace pellacot
