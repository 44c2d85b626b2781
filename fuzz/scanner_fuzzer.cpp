// Feeds arbitrary bytes through scanmailbox and compares what it hands out
// with a byte-by-byte model of the token rules.
//
// Input: a 7-byte header, then the file's bytes (a shorter input is padded
// with zero bytes in the header).
//   h[0] bits 0-1  size taken at opening: 0 exact, 1 smaller by h[1..2],
//                  2 larger by h[1..2] (the file shrank), 3 a multiple of the block
//                  size (h[1] % 16 blocks) plus -4..3 bytes (h[2])
//   h[0] bits 2-3  sink: 0/1 plain, 2 refuses address number h[5..6] % 64 + 1,
//                  3 cancels at pump number h[5..6] % 256 + 1
//   h[0] bits 4-5  3: the read at byte offset h[5..6] * 7 fails on the medium
//   h[3], h[4]     the reader's chunk sizes, used in turn: below 128 gives
//                  1..128 bytes, above gives 64..8192 bytes

#include "engine/mailboxfile.hpp"
#include "engine/scanner.hpp"
#include "fuzzsupport.hpp"
#include "support/wholeaddress.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace pellacot;
using pellacot::testing::isaddress;
using pellacotfuzz::show;

namespace {

constexpr std::size_t headersize = 7;
constexpr std::size_t blocksize = 4096;

struct Found {
    std::string token;
    std::string lower;
    bool operator==(const Found&) const = default;
};

// The address test, rule by rule, with 1-based positions.
bool referenceisaddress(std::string_view s) {
    const std::size_t n = s.size();
    for (const char c : s) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '-' || c == '.' || c == '_' || c == '@';
        if (!allowed) return false;
    }
    std::size_t at = 0, firstdot = 0, lastdot = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        if (s[i - 1] == '@' && at == 0) at = i;
        if (s[i - 1] == '.') {
            if (firstdot == 0) firstdot = i;
            lastdot = i;
        }
    }
    if (at < 2) return false;
    if (firstdot == 0) return false;
    if (!(lastdot > at + 1)) return false;
    return firstdot < n;
}

struct Expected {
    std::vector<Found> found;
    std::vector<std::int64_t> progress;
    ScanEnd end = ScanEnd::endoffile;
};

// The scan as a plain byte machine: a byte reader that judges the end only
// when a block is used up, and a loop over single bytes with a pending '<'.
// A failed read ends the scan before any byte of that block is handed out.
Expected referencescan(std::string_view data, std::int64_t filesize, std::optional<std::size_t> failat) {
    Expected out;
    std::size_t streampos = 0;
    std::string buffer;
    std::int64_t blocklength = 0;
    std::int64_t blockposition = 1;
    std::int64_t bytenumber = 1;
    std::int64_t delivered = 0;
    bool endflag = false;
    bool firstcall = true;
    bool failpending = false;
    bool failed = false;
    char current = 0;

    const auto readup = [&]() -> bool {
        if (failat && *failat < data.size() && *failat < streampos + blocksize) return false;
        const std::size_t want = std::min(blocksize, data.size() - streampos);
        buffer.assign(data.substr(streampos, want));
        streampos += want;
        blocklength = static_cast<std::int64_t>(want);
        return true;
    };

    const auto nextbyte = [&]() -> bool {
        if (firstcall) {
            firstcall = false;
            if (!readup()) failpending = true;
        }
        if (failpending) {
            failed = true;
            return false;
        }
        if (blocklength == 0) {
            endflag = true;
            return false;
        }
        current = buffer[static_cast<std::size_t>(blockposition - 1)];
        ++bytenumber;
        ++blockposition;
        if (blockposition <= blocklength) return true;
        delivered += blocklength;
        out.progress.push_back(delivered);
        if (bytenumber > filesize) {
            endflag = true;
        } else if (readup()) {
            blockposition = 1;
        } else {
            failpending = true;
        }
        return true;
    };

    bool pendingopen = false;
    for (;;) {
        if (pendingopen) {
            pendingopen = false;
            current = '<';
        } else if (!nextbyte()) {
            break;
        }
        if (current == '<' && !endflag) {
            std::string token;
            bool ended = false;
            for (;;) {
                if (!nextbyte()) {
                    ended = true;
                    break;
                }
                bool closed = false;
                if (current == '>') {
                    closed = true;
                    std::string lower = token;
                    for (char& c : lower) c = pellacotfuzz::lowerbyte(c);
                    if (referenceisaddress(lower)) out.found.push_back({token, lower});
                } else if (current == '<') {
                    pendingopen = true;
                } else {
                    token += current;
                }
                if (closed || endflag || pendingopen) break;
            }
            if (ended) break;
        }
        if (endflag) break;
    }
    out.end = failed ? ScanEnd::readfailed : ScanEnd::endoffile;
    return out;
}

class MemoryReader : public BlockReader {
public:
    MemoryReader(std::string_view data, std::size_t chunk1, std::size_t chunk2,
                 std::optional<std::size_t> failat)
        : data_(data), chunks_{chunk1, chunk2}, failat_(failat) {}

    long read(char* buffer, std::size_t size) override {
        FUZZ_CHECK(size > 0 && size <= blocksize, "read asked for " + std::to_string(size) + " bytes");
        if (failat_ && at_ == *failat_ && at_ < data_.size()) return -1;
        std::size_t n = std::min({size, chunks_[turn_], data_.size() - at_});
        if (failat_ && *failat_ > at_) n = std::min(n, *failat_ - at_);
        turn_ ^= 1;
        if (n == 0) return 0;
        std::memcpy(buffer, data_.data() + at_, n);
        at_ += n;
        return static_cast<long>(n);
    }
    std::size_t delivered() const { return at_; }

private:
    std::string_view data_;
    std::size_t chunks_[2];
    std::optional<std::size_t> failat_;
    std::size_t at_ = 0;
    int turn_ = 0;
};

class CheckingSink : public ScanSink {
public:
    CheckingSink(const MemoryReader& reader, int refuseat, int cancelatpump)
        : reader_(reader), refuseat_(refuseat), cancelatpump_(cancelatpump) {}

    void pump() override {
        if (++pumps_ == cancelatpump_) cancel_ = true;
    }
    bool cancelled() const override { return cancel_; }
    void progress(std::int64_t position) override {
        FUZZ_CHECK(progress_.empty() || position >= progress_.back(), "progress went back from " +
                                                                          std::to_string(progress_.back()) +
                                                                          " to " + std::to_string(position));
        FUZZ_CHECK(position >= 0 && static_cast<std::size_t>(position) <= reader_.delivered(),
                   "progress " + std::to_string(position) + " beyond the " +
                       std::to_string(reader_.delivered()) + " bytes delivered");
        progress_.push_back(position);
    }
    bool address(std::string_view token, std::string_view lower) override {
        FUZZ_CHECK(isaddress(lower), "handed out " + show(lower) + " which fails isaddress");
        FUZZ_CHECK(lower.size() == token.size(),
                   "lower " + show(lower) + " and token " + show(token) + " differ in length");
        for (std::size_t i = 0; i < token.size(); ++i)
            FUZZ_CHECK(lower[i] == pellacotfuzz::lowerbyte(token[i]),
                       "lower " + show(lower) + " is not token " + show(token) + " lower-cased");
        for (const char c : lower) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'), "capital in " + show(lower));
        found_.push_back({std::string(token), std::string(lower)});
        return static_cast<int>(found_.size()) != refuseat_;
    }

    const std::vector<Found>& found() const { return found_; }
    const std::vector<std::int64_t>& progresses() const { return progress_; }

private:
    const MemoryReader& reader_;
    int refuseat_;
    int cancelatpump_;
    int pumps_ = 0;
    bool cancel_ = false;
    std::vector<Found> found_;
    std::vector<std::int64_t> progress_;
};

std::size_t chunkof(unsigned char b) { return b < 128 ? std::size_t(b) + 1 : std::size_t(b - 127) * 64; }

const char* endname(ScanEnd end) {
    switch (end) {
        case ScanEnd::endoffile:
            return "endoffile";
        case ScanEnd::cancelled:
            return "cancelled";
        case ScanEnd::stopped:
            return "stopped";
        case ScanEnd::readfailed:
            return "readfailed";
    }
    return "?";
}

template <typename T>
bool isprefix(const std::vector<T>& part, const std::vector<T>& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

std::string describe(const std::vector<Found>& list) {
    std::string out = "[";
    for (const auto& f : list) out += show(f.lower) + " ";
    return out + "]";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    unsigned char h[headersize] = {};
    if (size > 0) std::memcpy(h, bytes, std::min(size, headersize));
    const std::string_view data =
        size > headersize
            ? std::string_view(reinterpret_cast<const char*>(bytes) + headersize, size - headersize)
            : std::string_view();

    // The address test alone, on the raw bytes and their lower-cased form.
    {
        const std::string_view head = data.substr(0, 64);
        std::string lowered(head);
        for (char& c : lowered) c = pellacotfuzz::lowerbyte(c);
        FUZZ_CHECK(isaddress(head) == referenceisaddress(head), "isaddress differs on " + show(head));
        FUZZ_CHECK(isaddress(lowered) == referenceisaddress(lowered),
                   "isaddress differs on " + show(lowered));
    }

    const std::int64_t n = static_cast<std::int64_t>(data.size());
    const unsigned delta = unsigned(h[1]) | (unsigned(h[2]) << 8);
    std::int64_t filesize = n;
    switch (h[0] & 3) {
        case 1:
            filesize = n - delta;
            break;
        case 2:
            filesize = n + delta;
            break;
        case 3:  // near a block boundary, where the end is judged
            filesize = std::int64_t(blocksize) * (h[1] & 15) + static_cast<std::int8_t>(h[2]) / 32;
            break;
        default:
            break;
    }
    const unsigned extra = unsigned(h[5]) | (unsigned(h[6]) << 8);
    const int sinkmode = (h[0] >> 2) & 3;
    const int refuseat = sinkmode == 2 ? static_cast<int>(extra % 64) + 1 : 0;
    const int cancelat = sinkmode == 3 ? static_cast<int>(extra % 256) + 1 : 0;
    std::optional<std::size_t> failat;
    if (((h[0] >> 4) & 3) == 3) failat = std::size_t(extra) * 7;

    MemoryReader reader(data, chunkof(h[3]), chunkof(h[4]), failat);
    CheckingSink sink(reader, refuseat, cancelat);
    const ScanEnd end = scanmailbox(reader, filesize, sink);
    const Expected expected = referencescan(data, filesize, failat);

    const std::string context = std::string(" (end ") + endname(end) + ", expected " + endname(expected.end) +
                                ", size " + std::to_string(n) + ", filesize " + std::to_string(filesize) +
                                ", found " + describe(sink.found()) + ", expected " +
                                describe(expected.found) + ")";
    FUZZ_CHECK(isprefix(sink.found(), expected.found),
               "addresses are not those of the token rules" + context);
    FUZZ_CHECK(isprefix(sink.progresses(), expected.progress), "progress positions differ" + context);
    switch (end) {
        case ScanEnd::stopped:
            FUZZ_CHECK(refuseat > 0 && static_cast<int>(sink.found().size()) == refuseat,
                       "stopped without a refused address" + context);
            break;
        case ScanEnd::cancelled:
            FUZZ_CHECK(sink.cancelled(), "cancelled without the cancel flag" + context);
            break;
        default:
            FUZZ_CHECK(!sink.cancelled(), "the cancel flag went unnoticed" + context);
            FUZZ_CHECK(end == expected.end, "wrong end of scan" + context);
            FUZZ_CHECK(sink.found() == expected.found,
                       "addresses are not those of the token rules" + context);
            FUZZ_CHECK(sink.progresses() == expected.progress, "progress positions differ" + context);
            break;
    }
    if (refuseat > 0 && end != ScanEnd::cancelled)
        FUZZ_CHECK((end == ScanEnd::stopped) == (static_cast<int>(expected.found.size()) >= refuseat),
                   "refusing address " + std::to_string(refuseat) + " did not stop the scan" + context);
    return 0;
}
