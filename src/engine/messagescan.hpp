#pragma once
// Reading the messages of one source for their addresses, the parsing spread
// over several threads: the calling thread pulls the messages in batches and
// hands out each message's addresses in the source's order, so the result is
// that of one thread. With one thread, each message is a batch of its own.

#include "mail/messagereader.hpp"
#include "mail/source.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace pellacot {

struct MessageScanHandlers {
    // One message's addresses; false stops the scan.
    std::function<bool(const mail::MessageAddresses&)> message;
    // After each batch, with the bytes of the source consumed so far: for
    // progress, pumping and the cancel test; false stops the scan.
    std::function<bool(std::int64_t consumed)> batchdone;
    // A message or file that could not be read, in its place among the
    // messages; true to go on (a folder's next file), false to end the scan.
    std::function<bool(const std::string& error)> failure;
};

enum class MessageScanEnd { endofsource, stopped, failed };

// The batches under way hold their messages' texts and what was read from
// them. A batch goes under way only while those under way are charged less
// than budget bytes: a batch not yet parsed its bytes and parsefactor bytes
// for every byte of its text (what a parser may build from it: GMime's
// objects, the addresses and their names), a parsed one the bytes it holds.
// So the memory of a scan stays within bounds however many threads parse,
// and a message too large to share the budget is parsed alone (by the
// calling thread, so that no other thread's allocator keeps what it needed).
// Batches are cut to a size that lets as many be under way as keep the
// threads busy.
struct MessageScanLimits {
    std::size_t budget = 192 << 20;
    std::size_t parsefactor = 16;
    std::size_t batchmessages = 256;
};

// What a scan held, for tests and measurements.
struct MessageScanStats {
    std::size_t mostcharged = 0;   // the most charged at once to the batches under way
    std::size_t largestbatch = 0;  // the largest charge of a single batch
};

MessageScanEnd scanmessages(mail::MessageSource& source, const mail::ReaderOptions& options, unsigned threads,
                            const MessageScanHandlers& handlers, const MessageScanLimits& limits = {},
                            MessageScanStats* stats = nullptr);

}  // namespace pellacot
