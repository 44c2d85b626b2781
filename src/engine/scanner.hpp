#pragma once
// The mailbox scanner: reads a file in blocks of 4096 bytes and hands out
// every text between '<' and the next '>' that passes the address test.
// The file is a plain byte stream; only the angle brackets matter.

#include <cstdint>
#include <string>
#include <string_view>

namespace pellacot {

class BlockReader;

inline constexpr std::size_t scanblocksize = 4096;

class ScanSink {
public:
    virtual ~ScanSink() = default;
    // Lets the caller keep its window alive; called once per block and before
    // every token, never between the bytes of a token.
    virtual void pump() = 0;
    // Polled after every pump: the only moment it can have changed.
    virtual bool cancelled() const = 0;
    // Bytes of the file handed out so far, after each complete block.
    virtual void progress(std::int64_t position) = 0;
    // A token that passed the address test, as read and lower-cased.
    // Returning false ends the scan (a failure while keeping the address).
    virtual bool address(std::string_view token, std::string_view lower) = 0;
};

enum class ScanEnd {
    endoffile,   // the end judged at a block boundary, or a read that delivered nothing
    cancelled,   // the sink reported the cancel flag
    stopped,     // the sink refused an address
    readfailed,  // a block read failed on the medium
};

// Scans until the first block boundary at or past filesize (the size taken
// when the file was opened) or a read that delivers nothing. readsize: how
// much is read at once (a multiple of the block size). One block a read sees
// a file that changes during the scan block by block; larger reads cost fewer
// system calls but see such a change only at their next read.
inline constexpr std::size_t largereadsize = 256 * scanblocksize;
ScanEnd scanmailbox(BlockReader& reader, std::int64_t filesize, ScanSink& sink,
                    std::size_t readsize = scanblocksize);

}  // namespace pellacot
