#pragma once
// A bounded, ordered parallel map: a producer makes items one after another,
// worker threads map each item to a result, and the caller receives the
// results in the order the items were made, as if one thread had done all.
//
// The producer runs on a thread of its own (for a producer that reads and
// may block, such as a message source) or on the calling thread, whenever
// next() finds room (for a producer that only cuts work out, such as the
// parts of a file). Either way it runs on one thread at a time, so it may
// keep state without locks.
//
// The items under way, from their admission until the caller is done with
// their result, are bounded in number and in cost: an item is charged its
// item cost from admission until it is mapped, then its result's cost until
// the caller is done with the result (at its next call of next(), or the
// map's end). An item goes under way only while those under way leave room
// for it; one too costly to share the budget with any other goes under way
// alone and the calling thread maps it (so that what it needs is taken from
// and given back to that thread's memory only). With no workers the calling
// thread maps every item and no thread is started.
//
// Failures: an exception thrown by the producer or by a map takes the place
// of the result in the order: next() hands out every result before it, then
// rethrows it, and the map is stopped. The destructor (or a failure) stops
// the map on every path: no new item is made, the workers finish the map
// they are in (a map may poll the stop token it was given, to end early),
// and every thread is joined before it returns. A producer blocked in its
// own call is waited for.
//
// The condition variables are one per role, each woken only for what its
// waiters wait for: the workers for queued items, the producer for room,
// the caller for the result at the front.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace pellacot {

template <class Item, class Result>
struct ParallelMapLimits {
    unsigned workers = 1;         // threads that map items; 0: the caller maps every item
    bool producerthread = false;  // the producer on a thread of its own, else on the caller's
    std::size_t items = 2;        // the most items under way, the result with the caller included
    std::size_t budget = std::numeric_limits<std::size_t>::max();  // the most cost under way
    std::function<std::size_t(const Item&)> itemcost;              // none: costs nothing
    std::function<std::size_t(const Result&)> resultcost;          // none: costs nothing
};

struct ParallelMapStats {
    std::size_t mostcharged = 0;    // the most charged at once to the items under way
    std::size_t largestcharge = 0;  // the largest charge of a single item or result
};

template <class Item, class Result>
class ParallelMap {
public:
    using Limits = ParallelMapLimits<Item, Result>;

    // produce() gives the next item, or nothing at the end. makemapper(stop)
    // is called once on each thread that maps, on that thread, and gives the
    // callable that maps items there (with what that thread keeps between
    // items, such as a reader and its buffers): Result(Item&&).
    template <class Produce, class MakeMapper>
    ParallelMap(const Limits& limits, Produce produce, MakeMapper makemapper)
        : limits_(limits), produce_(std::move(produce)) {
        if (limits_.items == 0) limits_.items = 1;
        using Mapper = std::invoke_result_t<MakeMapper&, std::stop_token>;
        // The caller's mapper is made when it first maps an item.
        callermap_ = [makemapper, token = stop_.get_token(),
                      mapper = std::shared_ptr<Mapper>()](Item&& item) mutable -> Result {
            if (!mapper) mapper.reset(new Mapper(makemapper(token)));
            return (*mapper)(std::move(item));
        };
        try {
            for (unsigned t = 0; t < limits_.workers; ++t)
                threads_.emplace_back([this, makemapper, token = stop_.get_token()]() mutable {
                    work<Mapper>(makemapper, token);
                });
            if (limits_.producerthread) threads_.emplace_back([this] { producerloop(); });
        } catch (...) {
            shutdown();
            throw;
        }
    }

    ~ParallelMap() { shutdown(); }
    ParallelMap(const ParallelMap&) = delete;
    ParallelMap& operator=(const ParallelMap&) = delete;

    // The next result in the items' order; nothing after the last. The
    // result handed out before is done with from this call on.
    std::optional<Result> next() {
        if (finished_) return std::nullopt;
        std::unique_lock lock(mutex_);
        if (held_) {
            release(heldcharge_);
            held_ = false;
        }
        if (!limits_.producerthread) topup(lock);
        readycv_.wait(lock, [this] {
            return (!inflight_.empty() && (inflight_.front().ready || inflight_.front().bycaller)) ||
                   (inflight_.empty() && producedall_);
        });
        if (inflight_.empty()) {
            finished_ = true;
            return std::nullopt;
        }
        Slot& front = inflight_.front();
        if (!front.ready) {
            // Under way alone: nothing else is admitted while it is charged.
            Item item = std::move(*front.item);
            front.item.reset();
            lock.unlock();
            std::optional<Result> result;
            std::exception_ptr error;
            std::size_t cost = 0;
            try {
                result.emplace(callermap_(std::move(item)));
                cost = resultcostof(*result);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            settle(front, std::move(result), error, cost);
        }
        if (front.error) {
            const std::exception_ptr error = front.error;
            release(front.charge);
            inflight_.pop_front();
            finished_ = true;
            lock.unlock();
            shutdown();
            std::rethrow_exception(error);
        }
        std::optional<Result> result = std::move(front.result);
        heldcharge_ = front.charge;
        held_ = true;
        inflight_.pop_front();
        return result;
    }

    ParallelMapStats stats() const {
        const std::lock_guard lock(mutex_);
        return stats_;
    }

private:
    struct Slot {
        std::optional<Item> item;  // until a thread takes it to map
        std::optional<Result> result;
        std::exception_ptr error;
        std::size_t charge = 0;
        bool ready = false;     // result or error is set
        bool bycaller = false;  // mapped by the caller when it reaches the front
    };

    std::size_t itemcostof(const Item& item) const { return limits_.itemcost ? limits_.itemcost(item) : 0; }
    std::size_t resultcostof(const Result& result) const {
        return limits_.resultcost ? limits_.resultcost(result) : 0;
    }

    // Under the lock, from here on.
    std::size_t underway() const { return inflight_.size() + (held_ ? 1 : 0); }
    bool hasroom() const { return underway() < limits_.items; }
    bool admissible(std::size_t cost) const {
        return underway() == 0 || (hasroom() && charged_ + cost <= limits_.budget);
    }
    void charge(std::size_t cost) {
        charged_ += cost;
        if (charged_ > stats_.mostcharged) stats_.mostcharged = charged_;
        if (cost > stats_.largestcharge) stats_.largestcharge = cost;
    }
    void release(std::size_t cost) {
        charged_ -= cost;
        roomcv_.notify_one();
    }

    void admit(Item&& item, std::size_t cost) {
        Slot& slot = inflight_.emplace_back();
        slot.item.emplace(std::move(item));
        slot.charge = cost;
        charge(cost);
        slot.bycaller = limits_.workers == 0 || cost > limits_.budget;
        if (!slot.bycaller) {
            queue_.push_back(&slot);
            workcv_.notify_one();
        } else if (inflight_.size() == 1) {
            readycv_.notify_one();
        }
    }

    // The producer's failure, in its place after every item made before it.
    void endproduction(std::exception_ptr error) {
        if (error) {
            Slot& slot = inflight_.emplace_back();
            slot.error = error;
            slot.ready = true;
        }
        producedall_ = true;
        readycv_.notify_one();
    }

    void settle(Slot& slot, std::optional<Result>&& result, std::exception_ptr error, std::size_t cost) {
        const std::size_t before = slot.charge;
        slot.result = std::move(result);
        slot.error = error;
        slot.ready = true;
        charged_ -= before;
        slot.charge = cost;
        charge(cost);
        if (cost < before) roomcv_.notify_one();
    }

    // The calling thread's turn as producer: makes items while there is
    // room. An item made but not admitted waits for the next call.
    void topup(std::unique_lock<std::mutex>& lock) {
        while (!producedall_) {
            if (!pending_) {
                if (!hasroom()) return;
                lock.unlock();
                std::exception_ptr error;
                try {
                    pending_ = produce_();
                    if (pending_) pendingcost_ = itemcostof(*pending_);
                } catch (...) {
                    error = std::current_exception();
                    pending_.reset();
                }
                lock.lock();
                if (!pending_) {
                    endproduction(error);
                    return;
                }
            }
            if (!admissible(pendingcost_)) return;
            admit(std::move(*pending_), pendingcost_);
            pending_.reset();
        }
    }

    void producerloop() {
        for (;;) {
            {
                // Nothing is made ahead of room for it.
                std::unique_lock lock(mutex_);
                roomcv_.wait(lock, [this] { return stopping_ || hasroom(); });
                if (stopping_) return;
            }
            std::optional<Item> item;
            std::exception_ptr error;
            std::size_t cost = 0;
            try {
                item = produce_();
                if (item) cost = itemcostof(*item);
            } catch (...) {
                error = std::current_exception();
                item.reset();
            }
            std::unique_lock lock(mutex_);
            if (!item) {
                if (!stopping_) endproduction(error);
                return;
            }
            roomcv_.wait(lock, [this, cost] { return stopping_ || admissible(cost); });
            if (stopping_) return;
            admit(std::move(*item), cost);
        }
    }

    template <class Mapper, class MakeMapper>
    void work(MakeMapper& makemapper, std::stop_token token) {
        std::unique_ptr<Mapper> mapper;
        std::exception_ptr broken;  // a mapper that could not be made fails each item it takes
        try {
            mapper.reset(new Mapper(makemapper(token)));
        } catch (...) {
            broken = std::current_exception();
        }
        for (;;) {
            Slot* slot = nullptr;
            std::optional<Item> item;
            {
                std::unique_lock lock(mutex_);
                workcv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                slot = queue_.front();
                queue_.pop_front();
                item = std::move(slot->item);
                slot->item.reset();
            }
            std::optional<Result> result;
            std::exception_ptr error = broken;
            std::size_t cost = 0;
            if (!error) {
                try {
                    result.emplace((*mapper)(std::move(*item)));
                    cost = resultcostof(*result);
                } catch (...) {
                    error = std::current_exception();
                    result.reset();
                }
            }
            item.reset();
            bool front = false;
            {
                const std::lock_guard lock(mutex_);
                settle(*slot, std::move(result), error, cost);
                front = slot == &inflight_.front();
            }
            // Only the result at the front is waited for.
            if (front) readycv_.notify_one();
        }
    }

    // Stops and joins every thread; safe to call more than once.
    void shutdown() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stop_.request_stop();
        workcv_.notify_all();
        roomcv_.notify_all();
        readycv_.notify_all();
        for (std::thread& thread : threads_)
            if (thread.joinable()) thread.join();
    }

    Limits limits_;
    std::function<std::optional<Item>()> produce_;
    std::function<Result(Item&&)> callermap_;
    std::stop_source stop_;
    std::vector<std::thread> threads_;

    mutable std::mutex mutex_;
    std::condition_variable workcv_;   // workers: an item queued, or the stop
    std::condition_variable roomcv_;   // producer: room under way, or the stop
    std::condition_variable readycv_;  // caller: the front result ready, or the end
    std::deque<Slot> inflight_;        // admitted, in the items' order
    std::deque<Slot*> queue_;          // admitted, for the workers, not yet taken
    std::size_t charged_ = 0;          // to inflight_ and the result held by the caller
    std::size_t heldcharge_ = 0;
    bool held_ = false;  // the caller holds the last result handed out
    bool producedall_ = false;
    bool stopping_ = false;
    ParallelMapStats stats_;

    // The calling thread's alone.
    std::optional<Item> pending_;  // made by the caller as producer, waiting for room
    std::size_t pendingcost_ = 0;
    bool finished_ = false;
};

}  // namespace pellacot
