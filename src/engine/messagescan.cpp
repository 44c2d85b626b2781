#include "engine/messagescan.hpp"

#include "common/memory.hpp"
#include "engine/parallelmap.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace pellacot {

namespace {

// Messages pulled together and parsed by one thread.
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

using BatchPtr = std::unique_ptr<Batch>;

// The most text of one batch; a single message may be longer.
constexpr std::size_t batchbytesmost = 2 << 20;

// Batches handed out and kept for reuse: their texts and the addresses
// parsed into them keep their memory, which spares the allocator most of its
// work. They are not charged to the budget, so a batch whose messages made
// it large is not kept.
class SpareBatches {
public:
    explicit SpareBatches(std::size_t batchbytes) : mostheld_(2 * batchbytes) {}

    BatchPtr take() {
        const std::lock_guard lock(mutex_);
        if (spare_.empty()) return std::make_unique<Batch>();
        BatchPtr batch = std::move(spare_.back());
        spare_.pop_back();
        return batch;
    }

    void giveback(BatchPtr batch) {
        if (batch->held() > mostheld_) {
            batch.reset();
            givebackfreememory();
            return;
        }
        const std::lock_guard lock(mutex_);
        spare_.push_back(std::move(batch));
    }

private:
    const std::size_t mostheld_;
    std::mutex mutex_;
    std::vector<BatchPtr> spare_;
};

// Pulls up to `messages` messages, or `bytes` of them, into a batch.
BatchPtr fill(mail::MessageSource& source, std::size_t messages, std::size_t bytes, SpareBatches& spare) {
    BatchPtr batch = spare.take();
    batch->texts.clear();
    batch->ends.clear();
    batch->preparsed.clear();
    batch->failure.reset();
    batch->lastofsource = false;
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

// Parses batches on one thread with a reader of its own.
class BatchParser {
public:
    explicit BatchParser(const mail::ReaderOptions& options) : reader_(options) {}
    BatchParser(const BatchParser&) = delete;
    BatchParser& operator=(const BatchParser&) = delete;

    BatchPtr operator()(BatchPtr&& batch) {
        // Shrinking keeps the elements' memory only up to the new size;
        // growing back reuses none of it, so the vector only ever grows.
        if (batch->found.size() < batch->ends.size()) batch->found.resize(batch->ends.size());
        for (std::size_t i = 0; i < batch->ends.size(); ++i)
            if (!batch->preparsed[i]) reader_.read(batch->text(i), batch->found[i]);
        return std::move(batch);
    }

private:
    mail::MessageReader reader_;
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

// With several threads, one pulls batches from the source (the reading and
// the reassembling of messages), the others parse them, and the calling
// thread hands out each batch in its turn. At most two batches a thread (and
// the one with the caller) are under way, and no more than the budget
// allows; a batch too large to share it goes alone and the calling thread
// parses it. With one thread, the calling thread pulls one message at a
// time and parses it: a window stays alive between any two.
MessageScanEnd scanmessages(mail::MessageSource& source, const mail::ReaderOptions& options, unsigned threads,
                            const MessageScanHandlers& handlers, const MessageScanLimits& limits,
                            MessageScanStats* stats) {
    const bool parallel = threads > 1;
    ParallelMapLimits<BatchPtr, BatchPtr> maplimits;
    maplimits.workers = parallel ? threads : 0;
    maplimits.producerthread = parallel;
    maplimits.items = parallel ? 2 * static_cast<std::size_t>(threads) + 1 : 1;
    maplimits.budget = limits.budget;
    // Before it is parsed, a batch is charged its bytes and what a parser
    // may build from its text; after, the bytes it holds.
    maplimits.itemcost = [&limits](const BatchPtr& batch) {
        return batch->held() + limits.parsefactor * batch->texts.size();
    };
    maplimits.resultcost = [](const BatchPtr& batch) { return batch->held(); };
    // Batches are cut to a size that lets as many be under way as keep the
    // threads busy.
    const std::size_t messages = parallel ? limits.batchmessages : 1;
    const std::size_t bytes =
        parallel ? std::clamp<std::size_t>(
                       limits.budget / std::max<std::size_t>(1, limits.parsefactor * maplimits.items),
                       64 << 10, batchbytesmost)
                 : batchbytesmost;

    SpareBatches spare(bytes);
    bool pulledall = false;  // the producer's own
    const auto produce = [&]() -> std::optional<BatchPtr> {
        if (pulledall) return std::nullopt;
        BatchPtr batch = fill(source, messages, bytes, spare);
        pulledall = batch->lastofsource;
        return batch;
    };
    const auto makeparser = [&options](std::stop_token) { return BatchParser(options); };

    MessageScanEnd end = MessageScanEnd::endofsource;
    ParallelMap<BatchPtr, BatchPtr> map(maplimits, produce, makeparser);
    while (std::optional<BatchPtr> batch = map.next()) {
        const std::optional<MessageScanEnd> ended = handout(**batch, handlers);
        spare.giveback(std::move(*batch));
        if (ended) {
            end = *ended;
            break;
        }
    }
    if (stats != nullptr) {
        const ParallelMapStats held = map.stats();
        stats->mostcharged = held.mostcharged;
        stats->largestbatch = held.largestcharge;
    }
    return end;
}

}  // namespace pellacot
