// Contacts mode against the byte scan over one file, in one process, page
// cached: the cheapest pass over the bytes, scanmailbox, and the contacts
// reading (source, message reader, contact table), round after round so that
// load from elsewhere on a shared machine hits all three alike. Reports the
// best wall-clock and CPU time of each and the ratios contacts/byte scan.
//
//   pellacot_contactsbench [--rounds N] [--bodies] FILE

#include "engine/mailboxfile.hpp"
#include "engine/scanner.hpp"
#include "mail/contacttable.hpp"
#include "mail/messagereader.hpp"
#include "mail/source.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Times {
    double wall = 1e30;
    double cpu = 1e30;
    void keep(double w, double c) {
        wall = std::min(wall, w);
        cpu = std::min(cpu, c);
    }
};

double cpunow() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

template <typename Pass>
void timed(Times& times, Pass pass) {
    const auto start = std::chrono::steady_clock::now();
    const double cpustart = cpunow();
    pass();
    times.keep(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
               cpunow() - cpustart);
}

class CountingSink : public pellacot::ScanSink {
public:
    void pump() override {}
    bool cancelled() const override { return false; }
    void progress(std::int64_t) override {}
    bool address(std::string_view, std::string_view lower) override {
        addresses.emplace_back(lower);
        return true;
    }
    std::vector<std::string> addresses;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    bool bodies = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--bodies")
            bodies = true;
        else if (!arg.empty() && arg[0] != '-' && path.empty())
            path = arg;
        else
            fail("usage: pellacot_contactsbench [--rounds N] [--bodies] FILE");
    }
    if (path.empty()) fail("usage: pellacot_contactsbench [--rounds N] [--bodies] FILE");

    std::int64_t bytes = 0, brackets = 0, scanned = 0, messages = 0, contacts = 0;
    Times bare, scan, read;
    for (int round = 0; round < rounds; ++round) {
        timed(bare, [&] {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) fail("cannot open " + path);
            char block[4096];
            bytes = brackets = 0;
            for (;;) {
                const ssize_t n = ::read(fd, block, sizeof block);
                if (n <= 0) break;
                bytes += n;
                for (const char* p = block;
                     (p = static_cast<const char*>(std::memchr(p, '<', block + n - p))); ++p)
                    ++brackets;
            }
            ::close(fd);
        });
        timed(scan, [&] {
            pellacot::MailboxFile file;
            if (!file.open(path)) fail("cannot open " + path);
            CountingSink sink;
            pellacot::scanmailbox(file, file.size().value_or(0), sink);
            file.close();
            scanned = static_cast<std::int64_t>(sink.addresses.size());
        });
        timed(read, [&] {
            pellacot::mail::SourceOptions options;
            options.headersonly = !bodies;
            pellacot::mail::OpenedSource opened = pellacot::mail::opensource(path, options);
            if (!opened.ok()) fail(opened.error);
            pellacot::mail::MessageReader reader({bodies});
            pellacot::mail::MessageAddresses found;
            pellacot::mail::ContactTable table;
            messages = 0;
            for (;;) {
                const pellacot::mail::Pulled p = opened.source->next();
                if (p.kind == pellacot::mail::Pulled::Kind::end) break;
                if (p.kind == pellacot::mail::Pulled::Kind::failure) fail(p.error);
                reader.read(p.text, found);
                table.add(found);
                ++messages;
            }
            contacts = static_cast<std::int64_t>(table.contacts().size());
        });
    }
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("file       %s (%.1f MB), best of %d rounds\n", path.c_str(), mb, rounds);
    std::printf("bare read  %lld '<'\nbyte scan  %lld addresses\ncontacts   %lld messages, %lld contacts%s\n",
                static_cast<long long>(brackets), static_cast<long long>(scanned),
                static_cast<long long>(messages), static_cast<long long>(contacts),
                bodies ? " (with bodies)" : "");
    std::printf("%-10s %10s %10s %10s %10s\n", "", "wall s", "MB/s", "cpu s", "MB/s cpu");
    for (const auto& [name, t] :
         {std::pair<const char*, Times>{"bare read", bare}, {"byte scan", scan}, {"contacts", read}})
        std::printf("%-10s %10.3f %10.1f %10.3f %10.1f\n", name, t.wall, mb / t.wall, t.cpu, mb / t.cpu);
    std::printf("ratio contacts/byte scan: wall %.2f, cpu %.2f (goal <= 1)\n", read.wall / scan.wall,
                read.cpu / scan.cpu);
    return 0;
}
