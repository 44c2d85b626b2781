#include "engine/parallelscan.hpp"

#include "common/readfile.hpp"

#include "engine/tokenizer.hpp"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pellacot {

namespace {

constexpr std::int64_t blocksize = static_cast<std::int64_t>(scanblocksize);

struct Part {
    std::size_t file;
    std::int64_t begin;  // in the file
    std::int64_t end;
    std::int64_t limit;  // where a scan of the file ends: the block boundary at or past its size
};

// What a worker found in a part: the tokens that passed, as read, back to back.
struct PartResult {
    std::string tokens;
    std::vector<std::size_t> ends;  // where each token ends in `tokens`
    std::int64_t bytesread = 0;     // of the part itself
    ScanEnd end = ScanEnd::endoffile;
    bool ready = false;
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
        for (;;) {
            const ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            return static_cast<long>(n);
        }
    }

private:
    void closefile() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    std::size_t file_ = 0;
};

class ParallelScan {
public:
    ParallelScan(const std::vector<ScanFile>& files, std::size_t partsize) : files_(files) {
        partsize = std::max<std::size_t>(scanblocksize, partsize - partsize % scanblocksize);
        for (std::size_t f = 0; f < files.size(); ++f) {
            const std::int64_t blocks =
                std::max<std::int64_t>(1, (files[f].size + blocksize - 1) / blocksize);
            const std::int64_t limit = blocks * blocksize;
            for (std::int64_t begin = 0; begin < limit; begin += static_cast<std::int64_t>(partsize))
                parts_.push_back(
                    {f, begin, std::min(limit, begin + static_cast<std::int64_t>(partsize)), limit});
        }
        results_.resize(parts_.size());
        readsize_ = std::min<std::size_t>(partsize, largereadsize);
    }

    ParallelScanEnd run(unsigned threads, ScanSink& sink,
                        const std::function<void(std::size_t)>& filestarted) {
        window_ = 2 * static_cast<std::size_t>(threads);
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t) workers.emplace_back([this] { work(); });
        const ParallelScanEnd end = consume(sink, filestarted);
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        cancel_.store(true, std::memory_order_relaxed);
        changed_.notify_all();
        for (auto& worker : workers) worker.join();
        return end;
    }

private:
    void work() {
        PartReader reader;
        std::vector<char> buffer(readsize_);
        for (;;) {
            const std::size_t k = next_.fetch_add(1);
            if (k >= parts_.size()) return;
            {
                // Stay at most a window of parts ahead of the hand-out, so
                // memory stays bounded whatever the size of the files.
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || k < consumed_ + window_; });
                if (stopping_) return;
            }
            PartResult result = scanpart(parts_[k], reader, buffer);
            {
                const std::lock_guard lock(mutex_);
                results_[k] = std::move(result);
                results_[k].ready = true;
            }
            changed_.notify_all();
        }
    }

    PartResult scanpart(const Part& part, PartReader& reader, std::vector<char>& buffer) {
        PartResult result;
        if (!reader.use(files_[part.file].path, part.file)) {
            result.end = ScanEnd::readfailed;
            return result;
        }
        Tokenizer tokenizer;
        const auto onopen = [this] { return !cancel_.load(std::memory_order_relaxed); };
        const auto ontoken = [&result](std::string_view token, std::string_view) {
            result.tokens.append(token);
            result.ends.push_back(result.tokens.size());
            return true;
        };
        std::int64_t at = part.begin;
        bool endoffile = false;
        while (at < part.end) {
            const long n = reader.read(buffer.data(),
                                       static_cast<std::size_t>(std::min<std::int64_t>(
                                           static_cast<std::int64_t>(buffer.size()), part.end - at)),
                                       at);
            if (n < 0) {
                result.end = ScanEnd::readfailed;
                return result;
            }
            if (n == 0) {
                endoffile = true;
                break;
            }
            if (tokenizer.feed(buffer.data(), buffer.data() + n, onopen, ontoken) == Tokenizer::Stop::open) {
                result.end = ScanEnd::cancelled;
                return result;
            }
            at += n;
            result.bytesread += n;
        }
        // A token still open at the part's end is this part's: read on until
        // it closes, or a '<' (the next part's token) or the end drops it.
        while (!endoffile && tokenizer.intoken() && at < part.limit) {
            const long n = reader.read(buffer.data(),
                                       static_cast<std::size_t>(std::min<std::int64_t>(
                                           static_cast<std::int64_t>(buffer.size()), part.limit - at)),
                                       at);
            if (n <= 0 || tokenizer.finish(buffer.data(), buffer.data() + n, ontoken)) break;
            at += n;
        }
        return result;
    }

    ParallelScanEnd consume(ScanSink& sink, const std::function<void(std::size_t)>& filestarted) {
        std::int64_t filestart = 0;
        std::size_t file = SIZE_MAX;
        std::string lower;
        for (std::size_t k = 0; k < parts_.size(); ++k) {
            const Part& part = parts_[k];
            if (part.file != file) {
                if (file != SIZE_MAX) filestart += files_[file].size;
                file = part.file;
                filestarted(file);
            }
            PartResult result;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return results_[k].ready; });
                result = std::move(results_[k]);
                results_[k] = PartResult{};
                consumed_ = k + 1;
            }
            changed_.notify_all();

            std::size_t start = 0;
            for (const std::size_t end : result.ends) {
                const std::string_view token(result.tokens.data() + start, end - start);
                start = end;
                lower.resize(token.size());
                std::transform(token.begin(), token.end(), lower.begin(), [](char c) {
                    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
                });
                if (!sink.address(token, lower)) return {ScanEnd::stopped, file};
            }
            if (result.end == ScanEnd::readfailed) return {ScanEnd::readfailed, file};
            sink.progress(filestart + part.begin + result.bytesread);
            sink.pump();
            if (sink.cancelled()) return {ScanEnd::cancelled, file};
        }
        return {ScanEnd::endoffile, file == SIZE_MAX ? 0 : file};
    }

    const std::vector<ScanFile>& files_;
    std::vector<Part> parts_;
    std::vector<PartResult> results_;
    std::size_t readsize_ = largereadsize;
    std::size_t window_ = 2;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> cancel_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t consumed_ = 0;
    bool stopping_ = false;
};

}  // namespace

ParallelScanEnd scanparallel(const std::vector<ScanFile>& files, unsigned threads, ScanSink& sink,
                             const std::function<void(std::size_t)>& filestarted, std::size_t partsize) {
    ParallelScan scan(files, partsize);
    return scan.run(std::max(1u, threads), sink, filestarted);
}

}  // namespace pellacot
