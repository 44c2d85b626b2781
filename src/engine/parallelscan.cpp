#include "engine/parallelscan.hpp"

#include "common/readfile.hpp"
#include "engine/parallelmap.hpp"
#include "engine/tokenizer.hpp"

#include "platform/files.hpp"

#include <algorithm>
#include <optional>
#include <stop_token>

namespace pellacot {

namespace {

constexpr std::int64_t blocksize = static_cast<std::int64_t>(scanblocksize);

struct Part {
    std::size_t file;
    std::int64_t begin;  // in the file
    std::int64_t end;
    std::int64_t limit;  // where a scan of the file ends: the block boundary at or past its size
};

// What a worker found in a part: the tokens that passed, lower-cased, back
// to back; one with capitals is followed by its bytes as read, which only a
// long address excluded is written as.
struct PartResult {
    Part part{};
    std::string text;
    struct Found {
        std::size_t length;
        bool capitals;
    };
    std::vector<Found> found;
    std::int64_t bytesread = 0;  // of the part itself
    ScanEnd end = ScanEnd::endoffile;
};

// The file a worker reads, opened once for all its parts of that file.
class PartReader {
public:
    ~PartReader() { closefile(); }
    bool use(const std::string& path, std::size_t file) {
        if (fd_ >= 0 && file == file_) return true;
        closefile();
        fd_ = ReadFile(path).release();
        file_ = file;
        return fd_ >= 0;
    }
    long read(char* buffer, std::size_t size, std::int64_t at) {
        return platform::readat(fd_, buffer, size, at);
    }

private:
    void closefile() {
        if (fd_ >= 0) platform::closefile(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    std::size_t file_ = 0;
};

// The parts a file is cut into, in the order they are handed out.
std::vector<Part> cutparts(const std::vector<ScanFile>& files, std::size_t partsize) {
    std::vector<Part> parts;
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::int64_t blocks = std::max<std::int64_t>(1, (files[f].size + blocksize - 1) / blocksize);
        const std::int64_t limit = blocks * blocksize;
        for (std::int64_t begin = 0; begin < limit; begin += static_cast<std::int64_t>(partsize))
            parts.push_back({f, begin, std::min(limit, begin + static_cast<std::int64_t>(partsize)), limit});
    }
    return parts;
}

// Scans parts on one thread, with its reader and buffer kept between parts.
class PartScanner {
public:
    PartScanner(const std::vector<ScanFile>& files, std::size_t readsize, std::stop_token stop)
        : files_(files), buffer_(readsize), stop_(std::move(stop)) {}
    PartScanner(const PartScanner&) = delete;
    PartScanner& operator=(const PartScanner&) = delete;

    PartResult operator()(const Part& part) {
        PartResult result;
        result.part = part;
        if (!reader_.use(files_[part.file].path, part.file)) {
            result.end = ScanEnd::readfailed;
            return result;
        }
        Tokenizer tokenizer;
        const auto nostop = [] { return true; };
        const auto ontoken = [&result](std::string_view token, std::string_view lower) {
            const bool capitals = token != lower;
            result.text.append(lower);
            if (capitals) result.text.append(token);
            result.found.push_back({lower.size(), capitals});
            return true;
        };
        std::int64_t at = part.begin;
        bool endoffile = false;
        while (at < part.end) {
            // A stopped map hands out nothing more: the part is dropped.
            if (stop_.stop_requested()) {
                result.end = ScanEnd::cancelled;
                return result;
            }
            const long n = read(at, part.end);
            if (n < 0) {
                result.end = ScanEnd::readfailed;
                return result;
            }
            if (n == 0) {
                endoffile = true;
                break;
            }
            tokenizer.feed(buffer_.data(), buffer_.data() + n, nostop, ontoken);
            at += n;
            result.bytesread += n;
        }
        // A token still open at the part's end is this part's: read on until
        // it closes, or a '<' (the next part's token) or the end drops it.
        while (!endoffile && tokenizer.intoken() && at < part.limit) {
            const long n = read(at, part.limit);
            if (n <= 0 || tokenizer.finish(buffer_.data(), buffer_.data() + n, ontoken)) break;
            at += n;
        }
        return result;
    }

private:
    long read(std::int64_t at, std::int64_t until) {
        const auto size = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(buffer_.size()), until - at));
        return reader_.read(buffer_.data(), size, at);
    }

    const std::vector<ScanFile>& files_;
    PartReader reader_;
    std::vector<char> buffer_;
    std::stop_token stop_;
};

}  // namespace

ParallelScanEnd scanparallel(const std::vector<ScanFile>& files, unsigned threads, ScanSink& sink,
                             const std::function<void(std::size_t)>& filestarted, std::size_t partsize) {
    threads = std::max(1u, threads);
    partsize = std::max<std::size_t>(scanblocksize, partsize - partsize % scanblocksize);
    const std::vector<Part> parts = cutparts(files, partsize);
    const std::size_t readsize = std::min<std::size_t>(partsize, largereadsize);

    // Each worker stays at most two parts ahead of the hand-out, so memory
    // stays bounded whatever the size of the files.
    ParallelMapLimits<Part, PartResult> limits;
    limits.workers = threads;
    limits.items = 2 * static_cast<std::size_t>(threads) + 1;
    std::size_t produced = 0;
    const auto produce = [&]() -> std::optional<Part> {
        if (produced == parts.size()) return std::nullopt;
        return parts[produced++];
    };
    const auto makescanner = [&files, readsize](std::stop_token stop) {
        return PartScanner(files, readsize, std::move(stop));
    };
    ParallelMap<Part, PartResult> map(limits, produce, makescanner);

    std::int64_t filestart = 0;
    std::size_t file = SIZE_MAX;
    while (const std::optional<PartResult> result = map.next()) {
        const Part& part = result->part;
        if (part.file != file) {
            if (file != SIZE_MAX) filestart += files[file].size;
            file = part.file;
            filestarted(file);
        }
        std::size_t at = 0;
        for (const PartResult::Found& found : result->found) {
            const std::string_view lower(result->text.data() + at, found.length);
            at += found.length;
            std::string_view written = lower;
            if (found.capitals) {
                written = std::string_view(result->text.data() + at, found.length);
                at += found.length;
            }
            if (!sink.address(written, lower)) return {ScanEnd::stopped, file};
        }
        if (result->end == ScanEnd::readfailed) return {ScanEnd::readfailed, file};
        sink.progress(filestart + part.begin + result->bytesread);
        sink.pump();
        if (sink.cancelled()) return {ScanEnd::cancelled, file};
    }
    return {ScanEnd::endoffile, file == SIZE_MAX ? 0 : file};
}

}  // namespace pellacot
