#include "engine/messagescan.hpp"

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
    std::optional<std::string> failure;  // a failed pull after these messages
    bool lastofsource = false;
    std::int64_t consumed = 0;
    bool ready = false;

    std::string_view text(std::size_t i) const {
        const std::size_t start = i == 0 ? 0 : ends[i - 1];
        return std::string_view(texts).substr(start, ends[i] - start);
    }
};

constexpr std::size_t batchmessages = 256;
constexpr std::size_t batchbytes = 2 << 20;

// Pulls up to `messages` messages into a batch, a used one when there is
// one: its texts and the addresses parsed into it keep their memory, which
// spares the allocator most of its work.
std::unique_ptr<Batch> fill(mail::MessageSource& source, std::size_t messages,
                            std::vector<std::unique_ptr<Batch>>& spare) {
    std::unique_ptr<Batch> batch;
    if (spare.empty()) {
        batch = std::make_unique<Batch>();
    } else {
        batch = std::move(spare.back());
        spare.pop_back();
        batch->texts.clear();
        batch->ends.clear();
        batch->failure.reset();
        batch->lastofsource = false;
        batch->ready = false;
    }
    while (batch->ends.size() < messages && batch->texts.size() < batchbytes) {
        const mail::Pulled pulled = source.next();
        if (pulled.kind == mail::Pulled::Kind::end) {
            batch->lastofsource = true;
            break;
        }
        if (pulled.kind == mail::Pulled::Kind::failure) {
            batch->failure = pulled.error;
            break;
        }
        batch->texts.append(pulled.text);
        batch->ends.push_back(batch->texts.size());
    }
    batch->consumed = source.consumed();
    return batch;
}

void parse(Batch& batch, mail::MessageReader& reader) {
    // Shrinking keeps the elements' memory only up to the new size; growing
    // back reuses none of it, so the vector only ever grows.
    if (batch.found.size() < batch.ends.size()) batch.found.resize(batch.ends.size());
    for (std::size_t i = 0; i < batch.ends.size(); ++i) reader.read(batch.text(i), batch.found[i]);
}

// The threads behind a scan of several: one pulls batches from the source
// (the reading and the reassembling of messages), the others parse them,
// and the calling thread hands out each batch in its turn. At most `most`
// batches are under way, so memory stays bounded.
class Pipeline {
public:
    Pipeline(mail::MessageSource& source, unsigned parsers, const mail::ReaderOptions& options)
        : most_(2 * static_cast<std::size_t>(parsers) + 1) {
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
        std::unique_lock lock(mutex_);
        if (handedout_) {
            spare_.push_back(std::move(inflight_.front()));
            inflight_.pop_front();
            handedout_ = false;
            changed_.notify_all();
        }
        changed_.wait(lock, [this] {
            return (!inflight_.empty() && inflight_.front()->ready) || (pulledall_ && inflight_.empty());
        });
        if (inflight_.empty()) return nullptr;
        handedout_ = true;
        return inflight_.front().get();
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
            auto batch = fill(source, batchmessages, spare);
            const bool last = batch->lastofsource;
            {
                const std::lock_guard lock(mutex_);
                queue_.push_back(batch.get());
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
            {
                const std::lock_guard lock(mutex_);
                batch->ready = true;
            }
            changed_.notify_all();
        }
    }

    const std::size_t most_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Batch>> inflight_;  // pulled, in the source's order
    std::deque<Batch*> queue_;                     // pulled, not yet parsed
    std::vector<std::unique_ptr<Batch>> spare_;
    bool handedout_ = false;  // the front batch is with the caller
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
                            const MessageScanHandlers& handlers) {
    if (threads <= 1) {
        // One message at a time: a window stays alive between any two.
        mail::MessageReader reader(options);
        std::vector<std::unique_ptr<Batch>> spare;
        for (;;) {
            auto batch = fill(source, 1, spare);
            parse(*batch, reader);
            if (const auto end = handout(*batch, handlers)) return *end;
            spare.push_back(std::move(batch));
        }
    }

    Pipeline pipeline(source, threads, options);
    while (const Batch* batch = pipeline.next())
        if (const auto end = handout(*batch, handlers)) return *end;
    return MessageScanEnd::endofsource;
}

}  // namespace pellacot
