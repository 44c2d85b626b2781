#pragma once
// The mailbox file, open for reading during a run. Every step reports its
// status; the file is closed explicitly so that a failed close is seen.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace pellacot {

// Where the scanner gets its bytes from.
class BlockReader {
public:
    virtual ~BlockReader() = default;
    // Up to size bytes into buffer: the count delivered, 0 at the end, -1 on failure.
    virtual long read(char* buffer, std::size_t size) = 0;
};

class MailboxFile : public BlockReader {
public:
    MailboxFile() = default;
    MailboxFile(const MailboxFile&) = delete;
    MailboxFile& operator=(const MailboxFile&) = delete;
    ~MailboxFile() override;

    bool open(const std::string& path);
    // Standard input (a copy of descriptor 0): a regular file, or a pipe or
    // terminal read to its end.
    bool openstandardinput();
    bool isopen() const { return fd_ >= 0; }
    // Size of the open file, taken from the file itself; -1 for a pipe or
    // a terminal, which has none.
    std::optional<std::int64_t> size() const;
    // Up to size bytes; 0 also when a read was interrupted by a signal and
    // the stop test (setstop) says to stop, so that a pipe that sends
    // nothing cannot hold a stopped run.
    long read(char* buffer, std::size_t size) override;
    void setstop(std::function<bool()> stop) { stop_ = std::move(stop); }
    bool close();

private:
    int fd_ = -1;
    std::function<bool()> stop_;
};

}  // namespace pellacot
