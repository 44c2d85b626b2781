// Scanner throughput against the cheapest pass over the same bytes.
//
// Both passes read the same file in 4096-byte blocks from a warm page cache
// in this one process: the reference only counts '<' with memchr; the scan
// is scanmailbox with a sink that keeps every address in a vector. The
// figure that matters is the ratio of the two, which hides the machine.
//
//   pellacot_scanbench                      generated 256 MiB mailbox
//   pellacot_scanbench --repeat FILE        FILE repeated to 256 MiB
//   pellacot_scanbench --mailbox FILE       FILE as it is
// Options: --size MIB (256), --rounds N (3, best of), --workdir DIR (/tmp/pellacot-bench),
//          --only scan|reference (one pass alone, for a profiler)

#include "engine/mailboxfile.hpp"
#include "engine/scanner.hpp"
#include "mailboxgenerator.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

class CollectingSink : public pellacot::ScanSink {
public:
    void pump() override { ++pumps; }
    bool cancelled() const override { return false; }
    void progress(std::int64_t position) override { last = position; }
    bool address(std::string_view, std::string_view lower) override {
        addresses.emplace_back(lower);
        return true;
    }
    std::vector<std::string> addresses;
    std::int64_t pumps = 0;
    std::int64_t last = 0;
};

// CPU time of this thread: unlike the wall clock it does not count the time
// other processes on a shared machine take the core away from us.
double cpuseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Pass {
    double seconds = 0;
    double cpu = 0;
    std::int64_t count = 0;  // '<' for the reference, addresses for the scan
    std::int64_t bytes = 0;
};

Pass referencepass(const std::string& path) {
    const auto start = clock_type::now();
    const double cpustart = cpuseconds();
    Pass pass;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    char block[4096];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n <= 0) break;
        pass.bytes += n;
        const char* p = block;
        const char* const end = block + n;
        while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)))) !=
               nullptr) {
            ++pass.count;
            ++p;
        }
    }
    ::close(fd);
    pass.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    pass.cpu = cpuseconds() - cpustart;
    return pass;
}

Pass scanpass(const std::string& path) {
    const auto start = clock_type::now();
    const double cpustart = cpuseconds();
    Pass pass;
    pellacot::MailboxFile file;
    if (!file.open(path)) {
        std::perror(path.c_str());
        std::exit(1);
    }
    const std::int64_t size = file.size().value_or(0);
    CollectingSink sink;
    sink.addresses.reserve(1 << 16);
    if (pellacot::scanmailbox(file, size, sink) != pellacot::ScanEnd::endoffile) {
        std::fprintf(stderr, "scan did not reach the end of %s\n", path.c_str());
        std::exit(1);
    }
    file.close();
    pass.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    pass.cpu = cpuseconds() - cpustart;
    pass.count = static_cast<std::int64_t>(sink.addresses.size());
    pass.bytes = sink.last;
    return pass;
}

std::int64_t sizeof_(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mailbox, repeat, workdir = "/tmp/pellacot-bench";
    std::uint64_t mib = 256;
    int rounds = 3;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasvalue = i + 1 < argc;
        if (arg == "--mailbox" && hasvalue)
            mailbox = argv[++i];
        else if (arg == "--repeat" && hasvalue)
            repeat = argv[++i];
        else if (arg == "--size" && hasvalue)
            mib = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--rounds" && hasvalue)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--workdir" && hasvalue)
            workdir = argv[++i];
        else if (arg == "--only" && hasvalue)
            only = argv[++i];
        else {
            std::fprintf(
                stderr,
                "usage: %s [--mailbox FILE | --repeat FILE] [--size MIB] [--rounds N] [--workdir DIR] "
                "[--only scan|reference]\n",
                argv[0]);
            return 2;
        }
    }
    const std::uint64_t size = mib << 20;
    if (mailbox.empty()) {
        std::filesystem::create_directories(workdir);
        if (repeat.empty()) {
            mailbox = workdir + "/generated-" + std::to_string(mib) + "MiB.dbx";
            if (sizeof_(mailbox) != static_cast<std::int64_t>(size)) {
                std::printf("generating %s ...\n", mailbox.c_str());
                if (!pellacot::bench::generatemailbox(mailbox, size, 20240601)) {
                    std::perror(mailbox.c_str());
                    return 1;
                }
            }
        } else {
            mailbox = workdir + "/repeated-" + std::filesystem::path(repeat).filename().string() + "-" +
                      std::to_string(mib) + "MiB.dbx";
            if (sizeof_(mailbox) != static_cast<std::int64_t>(size)) {
                std::printf("repeating %s into %s ...\n", repeat.c_str(), mailbox.c_str());
                if (!pellacot::bench::repeatfile(repeat, mailbox, size)) {
                    std::perror(mailbox.c_str());
                    return 1;
                }
            }
        }
    }

    referencepass(mailbox);  // warm the page cache
    if (!only.empty()) {
        for (int round = 0; round < rounds; ++round) {
            const Pass pass = only == "scan" ? scanpass(mailbox) : referencepass(mailbox);
            std::printf("%s  %8.1f MB/s  (cpu %.1f MB/s)\n", only.c_str(),
                        static_cast<double>(pass.bytes) / 1e6 / pass.seconds,
                        static_cast<double>(pass.bytes) / 1e6 / pass.cpu);
        }
        return 0;
    }
    // Best of the rounds, separately for wall-clock and CPU time.
    Pass bestreference, bestscan, cpureference, cpuscan;
    bestreference.seconds = bestscan.seconds = 1e30;
    cpureference.cpu = cpuscan.cpu = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const Pass reference = referencepass(mailbox);
        const Pass scan = scanpass(mailbox);
        if (reference.seconds < bestreference.seconds) bestreference = reference;
        if (scan.seconds < bestscan.seconds) bestscan = scan;
        if (reference.cpu < cpureference.cpu) cpureference = reference;
        if (scan.cpu < cpuscan.cpu) cpuscan = scan;
    }
    const double mb = static_cast<double>(bestreference.bytes) / 1e6;
    const double scanmb = static_cast<double>(bestscan.bytes) / 1e6;
    std::printf("file       %s (%.1f MB), best of %d rounds\n", mailbox.c_str(), mb, rounds);
    std::printf("reference  read 4096-byte blocks + memchr '<' (%lld brackets)\n",
                static_cast<long long>(bestreference.count));
    std::printf("scan       scanmailbox, addresses into a vector (%lld addresses)\n",
                static_cast<long long>(bestscan.count));
    std::printf("                 reference MB/s    scan MB/s    ratio (goal >= 40 %%)\n");
    std::printf("wall clock     %12.1f %12.1f %10.1f %%\n", mb / bestreference.seconds,
                scanmb / bestscan.seconds, 100.0 * bestreference.seconds / bestscan.seconds);
    std::printf("cpu time       %12.1f %12.1f %10.1f %%\n", mb / cpureference.cpu, scanmb / cpuscan.cpu,
                100.0 * cpureference.cpu / cpuscan.cpu);
    return 0;
}
