#pragma once
// A child process that writes into a pipe, for testing readers of standard
// input: what it writes, how fast, whether it then stalls with the pipe still
// open, and a signal it sends the test once its first bytes are written.

#include <gtest/gtest.h>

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

// The writer is a child process on Linux (so a reader's signals and exit
// statuses are real) and a thread on Windows, which has no fork(); Windows
// has no signals to send the test either (signalparent is then ignored:
// tests that need it are skipped there, see noforkorsignals()).
class Feeder {
public:
    explicit Feeder(const FeederScript& script);
    ~Feeder();
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    // The end the reader reads.
    int fd() const { return read_; }
    // Whether the writer is still writing or holding the pipe open.
    bool running() const;
    // Closes the test's copy of the read end (once a child process has its own).
    void closeread();

private:
    struct Writer;
    Writer* writer_ = nullptr;
    int read_ = -1;
};

}  // namespace pellacot::testing
