#pragma once
// Reading the messages of one source for their addresses, the parsing spread
// over several threads: the calling thread pulls the messages in batches and
// hands out each message's addresses in the source's order, so the result is
// that of one thread. With one thread, each message is a batch of its own.

#include "mail/messagereader.hpp"
#include "mail/source.hpp"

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

MessageScanEnd scanmessages(mail::MessageSource& source, const mail::ReaderOptions& options, unsigned threads,
                            const MessageScanHandlers& handlers);

}  // namespace pellacot
