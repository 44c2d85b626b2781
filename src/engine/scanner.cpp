#include "engine/scanner.hpp"

#include "common/strings.hpp"
#include "engine/mailboxfile.hpp"
#include "engine/tokenizer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace pellacot {

namespace {

// Fills the buffer up to `wanted` bytes; short only at the end of the file.
// After a failed read the whole blocks read before it still come back (a
// block-by-block scan would have handed them out) and `failed` is set.
std::size_t readpiece(BlockReader& reader, char* buffer, std::size_t wanted, bool& failed) {
    std::size_t filled = 0;
    while (filled < wanted) {
        const long n = reader.read(buffer + filled, wanted - filled);
        if (n < 0) {
            failed = true;
            return filled - filled % scanblocksize;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return filled;
}

}  // namespace

bool isaddressshape(std::string_view s) {
    const auto at = s.find('@');
    if (at == std::string_view::npos || at == 0) return false;
    const auto firstdot = s.find('.');
    if (firstdot == std::string_view::npos) return false;
    const auto lastdot = s.rfind('.');
    if (lastdot <= at + 1) return false;
    return firstdot + 1 < s.size();
}

ScanEnd scanmailbox(BlockReader& reader, std::int64_t filesize, ScanSink& sink, std::size_t readsize) {
    // Whatever the size of a read, the bytes are handed out in blocks of
    // scanblocksize, so that where a scan ends, and when it pumps and reports
    // progress, is as if every block were read on its own.
    readsize = std::max(scanblocksize, readsize - readsize % scanblocksize);
    std::vector<char> piece(readsize);
    std::int64_t position = 0;
    // The scan ends at the first block boundary at or past filesize.
    const std::int64_t blocks = filesize / static_cast<std::int64_t>(scanblocksize) +
                                (filesize % static_cast<std::int64_t>(scanblocksize) != 0 ? 1 : 0);
    const std::int64_t limit =
        blocks > std::numeric_limits<std::int64_t>::max() / static_cast<std::int64_t>(scanblocksize)
            ? std::numeric_limits<std::int64_t>::max()
            : std::max<std::int64_t>(blocks, 1) * static_cast<std::int64_t>(scanblocksize);
    std::size_t piecelength = 0;
    std::size_t pieceoffset = 0;
    bool readfailed = false;
    Tokenizer tokenizer;
    // Pumped before every token, never between the bytes of one.
    const auto onopen = [&]() {
        sink.pump();
        return !sink.cancelled();
    };
    const auto ontoken = [&](std::string_view token, std::string_view lower) {
        return sink.address(token, lower);
    };

    for (;;) {
        if (pieceoffset == piecelength) {
            if (readfailed) return ScanEnd::readfailed;
            const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(readsize, limit - position));
            piecelength = readpiece(reader, piece.data(), wanted, readfailed);
            pieceoffset = 0;
            if (piecelength == 0 && readfailed) return ScanEnd::readfailed;
        }
        const auto length = static_cast<long>(std::min(scanblocksize, piecelength - pieceoffset));
        if (length == 0) return ScanEnd::endoffile;
        const char* const block = piece.data() + pieceoffset;
        pieceoffset += static_cast<std::size_t>(length);

        sink.pump();
        if (sink.cancelled()) return ScanEnd::cancelled;

        switch (tokenizer.feed(block, block + length, onopen, ontoken)) {
            case Tokenizer::Stop::open:
                return ScanEnd::cancelled;
            case Tokenizer::Stop::token:
                return ScanEnd::stopped;
            case Tokenizer::Stop::none:
                break;
        }

        position += length;
        sink.progress(position);
        if (position >= filesize) return ScanEnd::endoffile;
    }
}

}  // namespace pellacot
