#include "engine/messagescan.hpp"

#include "common/memory.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pellacot {

namespace {

// Messages pulled together and parsed by one worker.
struct Batch {
    std::string texts;  // the messages back to back
    std::vector<std::size_t> ends;
    std::vector<mail::MessageAddresses> found;
    // Per message: its addresses came read already (Pulled::parsed), and
    // are in found; its text is not kept.
    std::vector<char> preparsed;
    std::optional<std::string> failure;  // a failed pull after these messages
    bool lastofsource = false;
    std::int64_t consumed = 0;
    bool ready = false;
    std::size_t charge = 0;  // counted against the budget while under way
    bool bycaller = false;   // too large to share the budget: parsed by the caller

    std::string_view text(std::size_t i) const {
        const std::size_t start = i == 0 ? 0 : ends[i - 1];
        return std::string_view(texts).substr(start, ends[i] - start);
    }

    std::size_t held() const {
        std::size_t bytes = sizeof(Batch) + texts.capacity() + ends.capacity() * sizeof(std::size_t) +
                            found.capacity() * sizeof(mail::MessageAddresses);
        for (const mail::MessageAddresses& f : found) bytes += f.memoryused();
        return bytes;
    }
};

// The most text of one batch; a single message may be longer.
constexpr std::size_t batchbytesmost = 2 << 20;

// A batch whose messages made it large is not kept for reuse: the batches
// kept are not charged to the budget.
std::size_t sparebytes(std::size_t batchbytes) { return 2 * batchbytes; }

// Pulls up to `messages` messages, or `bytes` of them, into a batch, a used
// one when there is one: its texts and the addresses parsed into it keep
// their memory, which spares the allocator most of its work.
std::unique_ptr<Batch> fill(mail::MessageSource& source, std::size_t messages, std::size_t bytes,
                            std::vector<std::unique_ptr<Batch>>& spare) {
    std::unique_ptr<Batch> batch;
    if (spare.empty()) {
        batch = std::make_unique<Batch>();
    } else {
        batch = std::move(spare.back());
        spare.pop_back();
        batch->texts.clear();
        batch->ends.clear();
        batch->preparsed.clear();
        batch->failure.reset();
        batch->lastofsource = false;
        batch->ready = false;
    }
    while (batch->ends.size() < messages && batch->texts.size() < bytes) {
        const mail::Pulled pulled = source.next();
        if (pulled.kind == mail::Pulled::Kind::end) {
            batch->lastofsource = true;
            break;
        }
        if (pulled.kind == mail::Pulled::Kind::failure) {
            batch->failure = pulled.error;
            break;
        }
        // The folder goes with the addresses; the reader leaves it as it is.
        const std::size_t n = batch->ends.size();
        if (batch->found.size() <= n) batch->found.resize(n + 1);
        if (pulled.parsed != nullptr)
            batch->found[n] = *pulled.parsed;
        else
            batch->texts.append(pulled.text);
        batch->found[n].folder.assign(pulled.folder);
        batch->preparsed.push_back(pulled.parsed != nullptr);
        batch->ends.push_back(batch->texts.size());
    }
    batch->consumed = source.consumed();
    return batch;
}

void parse(Batch& batch, mail::MessageReader& reader) {
    // Shrinking keeps the elements' memory only up to the new size; growing
    // back reuses none of it, so the vector only ever grows.
    if (batch.found.size() < batch.ends.size()) batch.found.resize(batch.ends.size());
    for (std::size_t i = 0; i < batch.ends.size(); ++i)
        if (!batch.preparsed[i]) reader.read(batch.text(i), batch.found[i]);
}

// What a batch is charged before it is parsed.
std::size_t unparsedcharge(const Batch& batch, const MessageScanLimits& limits) {
    return batch.held() + limits.parsefactor * batch.texts.size();
}

void note(MessageScanStats* stats, std::size_t charged, std::size_t charge) {
    if (stats == nullptr) return;
    stats->mostcharged = std::max(stats->mostcharged, charged);
    stats->largestbatch = std::max(stats->largestbatch, charge);
}

// The threads behind a scan of several: one pulls batches from the source
// (the reading and the reassembling of messages), the others parse them,
// and the calling thread hands out each batch in its turn. At most `most`
// batches are under way, and no more than the budget allows; a batch too
// large to share it goes alone and the calling thread parses it.
class Pipeline {
public:
    Pipeline(mail::MessageSource& source, unsigned parsers, const mail::ReaderOptions& options,
             const MessageScanLimits& limits, MessageScanStats* stats)
        : options_(options),
          limits_(limits),
          stats_(stats),
          most_(2 * static_cast<std::size_t>(parsers) + 1),
          batchbytes_(
              std::clamp<std::size_t>(limits.budget / std::max<std::size_t>(1, limits.parsefactor * most_),
                                      64 << 10, batchbytesmost)) {
        for (unsigned t = 0; t < parsers; ++t) threads_.emplace_back([this, options] { parse(options); });
        threads_.emplace_back([this, &source] { pull(source); });
    }
    ~Pipeline() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (auto& thread : threads_) thread.join();
    }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // The next batch in the source's order, once parsed; nothing after the last.
    Batch* next() {
        std::unique_ptr<Batch> done;
        // The batch with the caller changes no more: measured before locking.
        const bool keep = handedout_ != nullptr && handedout_->held() <= sparebytes(batchbytes_);
        std::unique_lock lock(mutex_);
        if (handedout_ != nullptr) {
            charged_ -= inflight_.front()->charge;
            if (keep)
                spare_.push_back(std::move(inflight_.front()));
            else
                done = std::move(inflight_.front());
            inflight_.pop_front();
            handedout_ = nullptr;
            changed_.notify_all();
        }
        if (done) {
            // Given back without holding up the other threads.
            lock.unlock();
            done.reset();
            givebackfreememory();
            lock.lock();
        }
        changed_.wait(lock, [this] {
            return (!inflight_.empty() && (inflight_.front()->ready || inflight_.front()->bycaller)) ||
                   (pulledall_ && inflight_.empty());
        });
        if (inflight_.empty()) return nullptr;
        Batch* const front = inflight_.front().get();
        if (!front->ready) {
            // Nothing else is under way while it is: the other threads
            // would wait all the same, and what it needs is taken from and
            // given back to this thread's memory alone, not left behind in
            // the arena of whichever thread parsed it.
            lock.unlock();
            if (!reader_) reader_.emplace(options_);
            pellacot::parse(*front, *reader_);
            const std::size_t held = front->held();
            lock.lock();
            charged_ = charged_ - front->charge + held;
            front->charge = held;
            note(stats_, charged_, held);
            front->ready = true;
        }
        handedout_ = front;
        return handedout_;
    }

private:
    void pull(mail::MessageSource& source) {
        for (;;) {
            std::vector<std::unique_ptr<Batch>> spare;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || inflight_.size() < most_; });
                if (stopping_) return;
                if (!spare_.empty()) {
                    spare.push_back(std::move(spare_.back()));
                    spare_.pop_back();
                }
            }
            auto batch = fill(source, limits_.batchmessages, batchbytes_, spare);
            batch->charge = unparsedcharge(*batch, limits_);
            const bool last = batch->lastofsource;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this, &batch] {
                    return stopping_ || inflight_.empty() || charged_ + batch->charge <= limits_.budget;
                });
                if (stopping_) return;
                charged_ += batch->charge;
                note(stats_, charged_, batch->charge);
                batch->bycaller = batch->charge > limits_.budget;
                if (!batch->bycaller) queue_.push_back(batch.get());
                inflight_.push_back(std::move(batch));
                pulledall_ = last;
            }
            changed_.notify_all();
            if (last) return;
        }
    }

    void parse(const mail::ReaderOptions& options) {
        mail::MessageReader reader(options);
        for (;;) {
            Batch* batch = nullptr;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                batch = queue_.front();
                queue_.pop_front();
            }
            pellacot::parse(*batch, reader);
            const std::size_t held = batch->held();
            {
                const std::lock_guard lock(mutex_);
                charged_ = charged_ - batch->charge + held;
                batch->charge = held;
                note(stats_, charged_, held);
                batch->ready = true;
            }
            changed_.notify_all();
        }
    }

    const mail::ReaderOptions options_;
    const MessageScanLimits limits_;
    MessageScanStats* const stats_;
    std::optional<mail::MessageReader> reader_;  // the caller's, for the batches it parses
    const std::size_t most_;
    const std::size_t batchbytes_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Batch>> inflight_;  // pulled, in the source's order
    std::deque<Batch*> queue_;                     // pulled, not yet parsed
    std::vector<std::unique_ptr<Batch>> spare_;
    std::size_t charged_ = 0;     // to the batches in inflight_
    Batch* handedout_ = nullptr;  // the front batch, with the caller
    bool pulledall_ = false;
    bool stopping_ = false;
};

// Hands out a parsed batch; the end of the scan when it ends here.
std::optional<MessageScanEnd> handout(const Batch& batch, const MessageScanHandlers& handlers) {
    for (std::size_t i = 0; i < batch.ends.size(); ++i)
        if (!handlers.message(batch.found[i])) return MessageScanEnd::stopped;
    if (batch.failure && !handlers.failure(*batch.failure)) return MessageScanEnd::failed;
    if (!handlers.batchdone(batch.consumed)) return MessageScanEnd::stopped;
    if (batch.lastofsource) return MessageScanEnd::endofsource;
    return std::nullopt;
}

}  // namespace

MessageScanEnd scanmessages(mail::MessageSource& source, const mail::ReaderOptions& options, unsigned threads,
                            const MessageScanHandlers& handlers, const MessageScanLimits& limits,
                            MessageScanStats* stats) {
    if (threads <= 1) {
        // One message at a time: a window stays alive between any two.
        mail::MessageReader reader(options);
        std::vector<std::unique_ptr<Batch>> spare;
        for (;;) {
            auto batch = fill(source, 1, batchbytesmost, spare);
            const std::size_t charge = unparsedcharge(*batch, limits);
            note(stats, charge, charge);
            parse(*batch, reader);
            if (const auto end = handout(*batch, handlers)) return *end;
            if (batch->held() <= sparebytes(batchbytesmost)) {
                spare.push_back(std::move(batch));
            } else {
                batch.reset();
                givebackfreememory();
            }
        }
    }

    Pipeline pipeline(source, threads, options, limits, stats);
    while (const Batch* batch = pipeline.next())
        if (const auto end = handout(*batch, handlers)) return *end;
    return MessageScanEnd::endofsource;
}

}  // namespace pellacot
