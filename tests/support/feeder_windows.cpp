#include "support/feeder.hpp"

#include <fcntl.h>
#include <io.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pellacot::testing {

struct Feeder::Writer {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool ending = false;  // the test is done: stop holding the pipe open
    std::atomic<bool> running{true};
    int out = -1;

    bool put(const std::string& bytes, std::size_t piece) {
        for (std::size_t at = 0; at < bytes.size();) {
            const auto chunk = static_cast<unsigned>(std::min(piece, bytes.size() - at));
            const int n = _write(out, bytes.data() + at, chunk);
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }

    void run(FeederScript script) {
        bool ok = put(script.head, script.piece);
        for (std::size_t i = 0; ok && i < script.times; ++i) ok = put(script.repeat, script.piece);
        if (ok) ok = put(script.tail, script.piece);
        if (ok && script.hold > 0) {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::seconds(script.hold), [this] { return ending; });
        }
        _close(out);
        running = false;
    }
};

Feeder::Feeder(const FeederScript& script) : writer_(new Writer) {
    int ends[2];
    // Binary, and neither end inherited by a program the test starts.
    if (_pipe(ends, 1 << 16, _O_BINARY | _O_NOINHERIT) != 0) {
        ADD_FAILURE() << "pipe failed";
        writer_->running = false;
        return;
    }
    read_ = ends[0];
    writer_->out = ends[1];
    writer_->thread = std::thread(&Writer::run, writer_, script);
}

Feeder::~Feeder() {
    {
        std::lock_guard lock(writer_->mutex);
        writer_->ending = true;
    }
    writer_->wake.notify_all();
    // A writer blocked on a full pipe fails once nobody can read it.
    if (read_ >= 0) _close(read_);
    if (writer_->thread.joinable()) writer_->thread.join();
    delete writer_;
}

bool Feeder::running() const { return writer_->running; }

void Feeder::closeread() {
    if (read_ >= 0) _close(read_);
    read_ = -1;
}

}  // namespace pellacot::testing
