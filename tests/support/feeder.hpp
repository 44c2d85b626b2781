#pragma once
// A child process that writes into a pipe, for testing readers of standard
// input: what it writes, how fast, whether it then stalls with the pipe still
// open, and a signal it sends the test once its first bytes are written.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <string>

namespace pellacot::testing {

struct FeederScript {
    std::string head;    // written first
    std::string repeat;  // then this, `times` times (SIZE_MAX: until the reader goes)
    std::size_t times = 0;
    std::string tail;           // then this
    unsigned hold = 0;          // then the pipe stays open this many seconds before it closes
    int signalparent = 0;       // sent to the test process once head is written (0: none)
    std::size_t piece = 65536;  // bytes a write at most
};

class Feeder {
public:
    explicit Feeder(const FeederScript& script) {
        int ends[2];
        if (::pipe(ends) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        const pid_t parent = ::getpid();
        child_ = ::fork();
        if (child_ < 0) ADD_FAILURE() << "fork failed";
        if (child_ == 0) {
            ::close(ends[0]);
            // Only calls that are safe after fork from here on.
            ::signal(SIGPIPE, SIG_DFL);
            const int out = ends[1];
            bool ok = put(out, script.head, script.piece);
            if (script.signalparent != 0) ::kill(parent, script.signalparent);
            for (std::size_t i = 0; ok && i < script.times; ++i) ok = put(out, script.repeat, script.piece);
            if (ok) ok = put(out, script.tail, script.piece);
            if (ok && script.hold > 0) ::sleep(script.hold);
            ::_exit(0);
        }
        ::close(ends[1]);
        read_ = ends[0];
    }
    ~Feeder() {
        if (read_ >= 0) ::close(read_);
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    // The end the reader reads.
    int fd() const { return read_; }
    // Whether the child is still writing or holding the pipe open.
    bool running() const { return child_ > 0 && ::waitpid(child_, nullptr, WNOHANG) == 0; }
    // Closes the test's copy of the read end (once a child process has its own).
    void closeread() {
        if (read_ >= 0) ::close(read_);
        read_ = -1;
    }

private:
    static bool put(int fd, const std::string& bytes, std::size_t piece) {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + at, std::min(piece, bytes.size() - at));
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }

    pid_t child_ = -1;
    int read_ = -1;
};

}  // namespace pellacot::testing
