// The run through the real main window against pellacot-cli and the bare core run.
//
// One process, one warm mailbox, rounds alternating between
//   cli     pellacot-cli on the same file with the same threads (-j), started
//           from here as a child process: the goal's reference;
//   core    pellacot::runinwindow with a host that does nothing in pump,
//           found and excluded (the cheapest driver the core can have);
//   window  the same run started by clicking Run in a TmainF on the offscreen
//           platform, with a scripted desktop answering the closing question;
//           it ends once the run's thread has ended and the window shows all.
// All use the default filter (doubles on, longer than 35 excluded), the
// default separator and header, and write into a temporary folder; with
// --contacts all read the messages (the window's Options > Contacts, the
// command line's -c). The figures are the median and the best of each and
// the window's ratios to them, which hide the machine.
//
// While the window runs, a 5 ms precise timer records when the window's event
// loop gets to it; the gaps between its timeouts show how long the window is
// unresponsive during a run. Each gap is measured in wall-clock time and in the
// window thread's cpu time (the latter leaves out time other processes took on
// a shared machine); the largest ones are listed with the size of the found
// list around them, so that a stall can be matched to what the run did then.
// The closing steps (from the beep at the end of the scan to the return of the
// click) are timed on their own.
//
// Peak memory: ru_maxrss after the first core run and after the window runs,
// and, in freshly executed child processes, VmHWM of one run of each kind on a
// 256 MiB and on the full-size file (ru_maxrss would carry the parent's peak
// across fork and exec).
//
//   pellacot_windowbench                   generated 1024 MiB mailbox
//   pellacot_windowbench --mailbox FILE    FILE as it is (no 256 MiB comparison)
// Options: --size MIB (1024), --small MIB (256), --rounds N (3), --workdir DIR
//          (a fresh folder under /tmp, removed at the end), --no-memory (skip the
//          child processes),
//          --only core|window (one kind alone, for a profiler), --contacts (read
//          the messages), --cli PATH (pellacot-cli; default: the build's
//          src/cli/pellacot-cli beside this benchmark's folder). Every kind
//          scans on as many threads as the window does: the number of cores.

#include "mailboxgenerator.hpp"
#include "output/separator.hpp"
#include "settings/settings.hpp"
#include "support/quiethost.hpp"
#include "support/scripteddesktop.hpp"
#include "ui/entrylist.hpp"
#include "ui/mainwindow.hpp"
#include "ui/qtstrings.hpp"
#include "ui/windowrun.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace pellacot;

// The core's cheapest driver: answers the questions from a scripted desktop
// (Yes to everything) and drops what a window would show.
using QuietHost = pellacot::testing::QuietRunHost;

// Byte scan or contacts, and the scanning threads, for every kind of run.
bool contactsmode = false;
unsigned scanthreads = std::max(1u, std::thread::hardware_concurrency());

double processcpuseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double nowseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double threadcpuseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Peak resident size of this process in KiB. It survives fork and exec, so a
// child started from here begins with the parent's peak.
long maxrsskib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The peak resident size of this address space alone (VmHWM), in KiB: in a
// freshly executed child it starts from nothing.
long vmhwmkib() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    std::fclose(f);
    return kib;
}

std::int64_t filesizeof(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

std::int64_t warm(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::vector<char> buffer(1 << 20);
    std::int64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += n;
    ::close(fd);
    return total;
}

std::optional<std::string> readall(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return std::nullopt;
    std::string text;
    std::vector<char> buffer(1 << 16);
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;)
        text.append(buffer.data(), n);
    std::fclose(f);
    return text;
}

// Every round's figures of one kind; the median is what the goal is judged by.
struct Timing {
    std::vector<double> walls;
    std::vector<double> cpus;
    void add(double w, double c) {
        walls.push_back(w);
        cpus.push_back(c);
    }
    static double medianof(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double wall() const { return medianof(walls); }
    double cpu() const { return medianof(cpus); }
    double bestwall() const { return walls.empty() ? 0 : *std::min_element(walls.begin(), walls.end()); }
    double bestcpu() const { return cpus.empty() ? 0 : *std::min_element(cpus.begin(), cpus.end()); }
};

struct Outcome {
    double wall = 0;
    double cpu = 0;
    RunOutcome outcome = RunOutcome::notstarted;
    std::int64_t found = 0;
};

const char* outcomename(RunOutcome o) {
    switch (o) {
        case RunOutcome::notstarted:
            return "not started";
        case RunOutcome::complete:
            return "complete";
        case RunOutcome::cancelled:
            return "cancelled";
        case RunOutcome::failed:
            return "failed";
        case RunOutcome::fatal:
            return "fatal";
    }
    return "?";
}

// The core run, on its own folder for the output and the temporary file.
class CoreRun {
public:
    CoreRun(const std::string& mailbox, const std::string& folder) {
        request_.mailboxpath = mailbox;
        request_.outputpath = folder + "/core_output.txt";
        request_.separatorcode = std::string(defaultseparatorcode);
        request_.header = true;
        request_.outputfolder = folder;
        request_.filter = ExcludeFilter{};  // doubles on, longer than 35
        request_.contacts = contactsmode;
        request_.threads = scanthreads;
    }
    Outcome run() {
        std::remove(request_.outputpath.c_str());
        QuietHost host(request_.outputpath);
        Outcome o;
        const double w = nowseconds();
        const double c = processcpuseconds();
        const RunResult result = runinwindow(request_, host);
        o.wall = nowseconds() - w;
        o.cpu = processcpuseconds() - c;
        o.outcome = result.outcome;
        o.found = result.found;
        return o;
    }
    const std::string& outputpath() const { return request_.outputpath; }

private:
    RunRequest request_;
};

// pellacot-cli on the same mailbox and threads, as a child process: wall
// clock from fork to its end, and its cpu time (user + system, all threads).
class CliRun {
public:
    CliRun(std::string cli, const std::string& mailbox, const std::string& folder)
        : cli_(std::move(cli)), mailbox_(mailbox), output_(folder + "/cli_output.txt") {}
    Outcome run() {
        std::remove(output_.c_str());
        const std::string jobs = std::to_string(scanthreads);
        std::vector<const char*> args = {cli_.c_str(), "-q", "-y", "-j", jobs.c_str(), "-o", output_.c_str()};
        if (contactsmode) args.push_back("-c");
        args.push_back(mailbox_.c_str());
        args.push_back(nullptr);
        Outcome o;
        std::fflush(stdout);
        const double w = nowseconds();
        const pid_t pid = ::fork();
        if (pid < 0) return o;
        if (pid == 0) {
            ::execv(cli_.c_str(), const_cast<char* const*>(args.data()));
            std::_Exit(127);
        }
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        o.wall = nowseconds() - w;
        o.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        o.outcome = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? RunOutcome::complete : RunOutcome::failed;
        return o;
    }
    const std::string& outputpath() const { return output_; }

private:
    std::string cli_;
    std::string mailbox_;
    std::string output_;
};

// The scripted desktop, noting when the run beeps: the moment its scan has
// ended and its closing steps begin.
class TimedDesktop : public ScriptedDesktop {
public:
    void beep() override {
        beeptime = nowseconds();
        beepcpu = threadcpuseconds();
        ScriptedDesktop::beep();
    }
    double beeptime = 0;
    double beepcpu = 0;
};

// The window run: a TmainF on its own program folder, shown offscreen, run
// by clicking Run as a user would.
class WindowRun {
public:
    struct Tick {
        double wall;
        double cpu;  // of the window's thread
        int found;   // entries in the found list then
    };
    struct Gap {
        double wall;
        double cpu;
        double at;  // seconds into the run where the gap began
        int foundbefore;
        int foundafter;
    };

    WindowRun(const std::string& mailbox, const std::string& folder)
        : folder_(folder), window_(std::make_unique<TmainF>(folder, folder, desktop_)) {
        window_->createdialogs();
        window_->show();
        QApplication::processEvents();
        if (contactsmode) child<QAction>("ContactsMI")->trigger();
        child<QLineEdit>("DBXE")->setText(qs(mailbox));
        child<QLineEdit>("outputE")->setText(qs(outputpath()));
        // The default filter, as the core run has it; a fresh program folder
        // already gives it, this only makes sure.
        child<QPushButton>("deffilterB")->click();
        const ExcludeFilter core;
        if (child<QCheckBox>("doublesCB")->isChecked() != core.doubleson ||
            child<QCheckBox>("longerCB")->isChecked() != core.longeron ||
            ss(child<QLineEdit>("longerE")->text()) != core.longerthan ||
            child<QCheckBox>("FilteritemsCB")->isChecked() != core.itemson)
            std::fprintf(stderr, "warning: the window's default filter differs from the core run's\n");
        const Settings& s = window_->currentsettings();
        if (s.separator != defaultseparatorcode || !s.header)
            std::fprintf(stderr, "warning: the window's output kind differs from the core run's\n");

        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(5);
        QObject::connect(&ticker_, &QTimer::timeout, &ticker_, [this] {
            if (window_->running())
                ticks_.push_back({nowseconds(), threadcpuseconds(), list("foundLB")->count()});
        });
    }
    ~WindowRun() { window_->closewithoutsaving(); }

    // The window's controls by their design names; a missing one ends the benchmark.
    template <typename T>
    T* child(const char* name) const {
        T* found = window_->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            std::fprintf(stderr, "the window has no control named %s\n", name);
            std::exit(2);
        }
        return found;
    }
    EntryListView* list(const char* name) const { return child<EntryListView>(name); }

    Outcome run() {
        // Clear all brings Run back after a finished run and empties the lists.
        child<QPushButton>("ClearoutputB")->click();
        std::remove(outputpath().c_str());
        desktop_.answers.clear();
        desktop_.answers.push_back(Answer::yes);  // continue without opening the output file
        desktop_.beeptime = 0;
        QApplication::processEvents();
        ticks_.clear();
        ticks_.reserve(1 << 16);
        ticker_.start();
        Outcome o;
        const double w = nowseconds();
        const double c = processcpuseconds();
        ticks_.push_back({w, threadcpuseconds(), 0});
        child<QPushButton>("RunB")->click();
        // The run works on its own thread: the window handles its events until
        // it has ended, sleeping between them as its event loop does. (With a
        // time limit, processEvents does not wait for events: it would spin,
        // and the window's thread would take a core from the scan.)
        while (window_->runactive())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const double end = nowseconds();
        ticks_.push_back({end, threadcpuseconds(), list("foundLB")->count()});
        o.cpu = processcpuseconds() - c;
        o.wall = end - w;
        ticker_.stop();
        const bool complete = !window_->running() && window_->statustext().startsWith("End of searching!");
        o.outcome = complete ? RunOutcome::complete : RunOutcome::failed;
        o.found = list("foundLB")->count();
        excludedcount_ = list("excludedLB")->count();
        return o;
    }
    std::string outputpath() const { return folder_ + "/window_output.txt"; }
    std::int64_t excludedcount() const { return excludedcount_; }
    // Gaps between the run's start, every timer timeout during the run and its end.
    std::vector<Gap> gaps() const {
        std::vector<Gap> g;
        for (std::size_t i = 1; i < ticks_.size(); ++i)
            g.push_back({ticks_[i].wall - ticks_[i - 1].wall, ticks_[i].cpu - ticks_[i - 1].cpu,
                         ticks_[i - 1].wall - ticks_.front().wall, ticks_[i - 1].found, ticks_[i].found});
        return g;
    }
    // The run's closing steps: from the end of the scan (the beep) to the
    // return of the click, in wall clock and window-thread cpu seconds.
    std::pair<double, double> closing() const {
        if (ticks_.empty() || desktop_.beeptime == 0) return {0, 0};
        return {ticks_.back().wall - desktop_.beeptime, ticks_.back().cpu - desktop_.beepcpu};
    }

private:
    std::string folder_;
    TimedDesktop desktop_;
    std::unique_ptr<TmainF> window_;
    QTimer ticker_;
    std::vector<Tick> ticks_;
    std::int64_t excludedcount_ = 0;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(index, v.size() - 1)];
}

std::string fresh(const std::string& parent, const char* name) {
    const std::string folder = parent + "/" + name;
    std::filesystem::create_directories(folder);
    return folder;
}

// One run of one kind in this (child) process; prints its peak memory.
int memorychild(const std::string& kind, const std::string& mailbox, const std::string& folder) {
    const long before = vmhwmkib();
    Outcome o;
    std::int64_t excluded = -1;
    if (kind == "core") {
        CoreRun core(mailbox, fresh(folder, "memory-core"));
        o = core.run();
    } else {
        WindowRun window(mailbox, fresh(folder, "memory-window"));
        o = window.run();
        excluded = window.excludedcount();
    }
    std::printf("%-14s %5.0f MiB file: peak RSS %7.1f MiB (%.1f MiB before the run), %lld found",
                kind.c_str(), static_cast<double>(filesizeof(mailbox)) / (1 << 20),
                static_cast<double>(vmhwmkib()) / 1024, static_cast<double>(before) / 1024,
                static_cast<long long>(o.found));
    if (excluded >= 0) std::printf(", %lld excluded", static_cast<long long>(excluded));
    std::printf(" (%s)\n", outcomename(o.outcome));
    std::fflush(stdout);
    return o.outcome == RunOutcome::complete ? 0 : 1;
}

int runchild(const std::string& kind, const std::string& mailbox, const std::string& folder) {
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const std::string self = "/proc/self/exe";
        ::execl(self.c_str(), "pellacot_windowbench", "--memory-child", kind.c_str(), mailbox.c_str(),
                folder.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    if (argc == 5 && std::strcmp(argv[1], "--memory-child") == 0)
        return memorychild(argv[2], argv[3], argv[4]);

    std::string mailbox, workdir;
    std::uint64_t mib = 1024, smallmib = 256;
    int rounds = 3;
    bool memory = true;
    std::string only;
    std::string cli =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "src/cli/pellacot-cli")
            .string();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasvalue = i + 1 < argc;
        if (arg == "--mailbox" && hasvalue)
            mailbox = argv[++i];
        else if (arg == "--size" && hasvalue)
            mib = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--small" && hasvalue)
            smallmib = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--rounds" && hasvalue)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--workdir" && hasvalue)
            workdir = argv[++i];
        else if (arg == "--no-memory")
            memory = false;
        else if (arg == "--only" && hasvalue)
            only = argv[++i];
        else if (arg == "--contacts")
            contactsmode = true;
        else if (arg == "--cli" && hasvalue)
            cli = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: %s [--mailbox FILE] [--size MIB] [--small MIB] [--rounds N] [--workdir DIR] "
                         "[--no-memory] [--only core|window] [--contacts] [--cli PATH]\n",
                         argv[0]);
            return 2;
        }
    }

    bool removeworkdir = false;
    if (workdir.empty()) {
        char pattern[] = "/tmp/pellacot-windowbench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        workdir = pattern;
        removeworkdir = true;
    } else {
        std::filesystem::create_directories(workdir);
    }
    const auto cleanup = [&] {
        if (removeworkdir) {
            std::error_code ec;
            std::filesystem::remove_all(workdir, ec);
        }
    };

    std::string smallmailbox;
    const bool generated = mailbox.empty();
    if (generated) {
        mailbox = workdir + "/generated-" + std::to_string(mib) + "MiB.dbx";
        std::printf("generating %s ...\n", mailbox.c_str());
        std::fflush(stdout);
        if (!bench::generatemailbox(mailbox, mib << 20, 20240601)) {
            std::perror(mailbox.c_str());
            cleanup();
            return 1;
        }
    }
    const std::int64_t size = filesizeof(mailbox);
    if (size <= 0) {
        std::fprintf(stderr, "%s: missing or empty\n", mailbox.c_str());
        cleanup();
        return 1;
    }

    warm(mailbox);
    CoreRun core(mailbox, fresh(workdir, "core"));
    WindowRun window(mailbox, fresh(workdir, "window"));
    CliRun clirun(cli, mailbox, fresh(workdir, "cli"));

    Timing bestcore, bestwindow, bestcli;
    Outcome lastcli;
    std::vector<WindowRun::Gap> allgaps;
    std::vector<WindowRun::Gap> lastgaps;
    long rssfirstcore = 0, rsswindow = 0;
    Outcome lastcore, lastwindow;
    const auto bywall = [](const WindowRun::Gap& a, const WindowRun::Gap& b) { return a.wall < b.wall; };
    if (!only.empty()) {
        // One kind alone, for a profiler.
        for (int round = 0; round < rounds; ++round) {
            const Outcome o = only == "core" ? core.run() : window.run();
            std::printf("%s %.3f s (cpu %.3f s, %s)\n", only.c_str(), o.wall, o.cpu, outcomename(o.outcome));
        }
        cleanup();
        return 0;
    }
    for (int round = 0; round < rounds; ++round) {
        lastcli = clirun.run();
        bestcli.add(lastcli.wall, lastcli.cpu);
        lastcore = core.run();
        bestcore.add(lastcore.wall, lastcore.cpu);
        if (round == 0) rssfirstcore = maxrsskib();
        lastwindow = window.run();
        bestwindow.add(lastwindow.wall, lastwindow.cpu);
        rsswindow = maxrsskib();
        lastgaps = window.gaps();
        allgaps.insert(allgaps.end(), lastgaps.begin(), lastgaps.end());
        const auto worst = std::max_element(lastgaps.begin(), lastgaps.end(), bywall);
        const auto [closingwall, closingcpu] = window.closing();
        std::printf(
            "round %d: cli %.3f s (cpu %.3f s, %s), core %.3f s (cpu %.3f s, %s), window %.3f s (cpu %.3f s, "
            "%s), "
            "largest gap %.1f ms (%.1f ms cpu) at %.2f s; closing steps %.1f ms (%.1f ms cpu)\n",
            round + 1, lastcli.wall, lastcli.cpu, outcomename(lastcli.outcome), lastcore.wall, lastcore.cpu,
            outcomename(lastcore.outcome), lastwindow.wall, lastwindow.cpu, outcomename(lastwindow.outcome),
            1000 * worst->wall, 1000 * worst->cpu, worst->at, 1000 * closingwall, 1000 * closingcpu);
        std::fflush(stdout);
    }

    const auto coretext = readall(core.outputpath());
    const auto windowtext = readall(window.outputpath());
    const bool same = coretext && windowtext && *coretext == *windowtext;
    const auto clitext = readall(clirun.outputpath());
    const bool samecli = clitext && windowtext && *clitext == *windowtext;

    std::vector<double> wallgaps, cpugaps;
    for (const auto& g : allgaps) {
        wallgaps.push_back(g.wall);
        cpugaps.push_back(g.cpu);
    }
    const double mb = static_cast<double>(size) / 1e6;
    std::printf("\nfile       %s (%.1f MB), %s, %u scanning threads, median of %d rounds each, alternating\n",
                mailbox.c_str(), mb, contactsmode ? "contacts (reading the messages)" : "byte scan",
                scanthreads, rounds);
    std::printf(
        "addresses  %lld kept (core) / %lld kept, %lld excluded (window); output files: core %s, cli %s\n",
        static_cast<long long>(lastcore.found), static_cast<long long>(lastwindow.found),
        static_cast<long long>(window.excludedcount()), same ? "identical" : "DIFFER",
        samecli ? "identical" : "DIFFER");
    std::printf(
        "                  cli         core       window   window/cli (goal <= 1.20)   window/core\n");
    std::printf("wall median %8.3f s %8.3f s %10.3f s %12.2f %22.2f\n", bestcli.wall(), bestcore.wall(),
                bestwindow.wall(), bestwindow.wall() / bestcli.wall(), bestwindow.wall() / bestcore.wall());
    std::printf("wall best   %8.3f s %8.3f s %10.3f s %12.2f %22.2f\n", bestcli.bestwall(),
                bestcore.bestwall(), bestwindow.bestwall(), bestwindow.bestwall() / bestcli.bestwall(),
                bestwindow.bestwall() / bestcore.bestwall());
    std::printf("cpu median  %8.3f s %8.3f s %10.3f s %12.2f %22.2f   (process cpu time)\n", bestcli.cpu(),
                bestcore.cpu(), bestwindow.cpu(), bestwindow.cpu() / bestcli.cpu(),
                bestwindow.cpu() / bestcore.cpu());
    std::printf("throughput  %6.1f MB/s %6.1f MB/s %8.1f MB/s (median wall)\n", mb / bestcli.wall(),
                mb / bestcore.wall(), mb / bestwindow.wall());
    std::printf("event gaps  during the window runs, %zu gaps of a 5 ms timer (goal: largest <= 50 ms)\n",
                allgaps.size());
    std::printf("            wall clock: largest %.1f ms, 99th percentile %.1f ms, median %.1f ms\n",
                1000 * *std::max_element(wallgaps.begin(), wallgaps.end()), 1000 * percentile(wallgaps, 0.99),
                1000 * percentile(wallgaps, 0.5));
    std::printf(
        "            window thread cpu (work between two event rounds, without time taken by other "
        "processes):\n"
        "                        largest %.1f ms, 99th percentile %.1f ms, median %.1f ms\n",
        1000 * *std::max_element(cpugaps.begin(), cpugaps.end()), 1000 * percentile(cpugaps, 0.99),
        1000 * percentile(cpugaps, 0.5));
    // Whether the gaps grow as the result lists fill: the largest gap in each
    // quarter of the last window run.
    if (!lastgaps.empty()) {
        const double length = lastgaps.back().at + lastgaps.back().wall;
        std::printf("            last run, largest gap per quarter (wall / cpu ms):");
        for (int q = 0; q < 4; ++q) {
            double wall = 0, cpu = 0;
            for (const auto& g : lastgaps)
                if (g.at >= length * q / 4 && g.at < length * (q + 1) / 4) {
                    wall = std::max(wall, g.wall);
                    cpu = std::max(cpu, g.cpu);
                }
            std::printf("  %.0f / %.0f", 1000 * wall, 1000 * cpu);
        }
        std::printf("\n");
        // The largest by the window's own cpu time: where the run keeps the
        // window from its events even on an idle machine.
        std::vector<WindowRun::Gap> sorted = lastgaps;
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.cpu > b.cpu; });
        std::printf(
            "            last run, largest gaps by cpu (cpu / wall ms, at s, found list before -> after):\n");
        for (std::size_t i = 0; i < std::min<std::size_t>(5, sorted.size()); ++i)
            std::printf("                        %6.1f / %6.1f  at %6.3f  %7d -> %7d%s\n",
                        1000 * sorted[i].cpu, 1000 * sorted[i].wall, sorted[i].at, sorted[i].foundbefore,
                        sorted[i].foundafter,
                        sorted[i].at + sorted[i].wall >= length - 1e-6 ? "  (the run's closing steps)" : "");
    }
    std::printf("peak RSS    %.1f MiB after the first core run, %.1f MiB after the window runs (ru_maxrss)\n",
                static_cast<double>(rssfirstcore) / 1024, static_cast<double>(rsswindow) / 1024);
    std::fflush(stdout);

    if (memory) {
        const std::string windowkind = "window";
        std::printf("\npeak memory by file size, one run per fresh process:\n");
        if (generated) {
            smallmailbox = workdir + "/generated-" + std::to_string(smallmib) + "MiB.dbx";
            if (!bench::generatemailbox(smallmailbox, smallmib << 20, 20240601)) {
                std::perror(smallmailbox.c_str());
                cleanup();
                return 1;
            }
            warm(smallmailbox);
            runchild("core", smallmailbox, workdir);
            runchild(windowkind, smallmailbox, workdir);
        }
        warm(mailbox);
        runchild("core", mailbox, workdir);
        runchild(windowkind, mailbox, workdir);
    }
    cleanup();
    return 0;
}
