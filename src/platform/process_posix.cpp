/*
 * Carries out the process layer on Linux: arguments and the home folder come from argv, the
 * environment and the password database, while the folder lists and the console setting, which
 * mean something only on Windows, give nothing. StopRequests records a stop signal in stopsignal
 * through onstopsignal and ignores SIGPIPE; its constructor saves each handler it replaces in
 * previous and previouspipe, and its destructor puts them back.
 */
#include "platform/process.hpp"

#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>

namespace pellacot::platform {

namespace {

// Written only by the handler and read by received(); volatile sig_atomic_t is the type a signal
// handler may set.
volatile std::sig_atomic_t stopsignal = 0;
extern "C" void onstopsignal(int signal) { stopsignal = signal; }

constexpr int stopsignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[std::size(stopsignals)]{};
struct sigaction previouspipe {};

}  // namespace

std::vector<std::string> commandarguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

std::string homefolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    // With neither $HOME nor a password entry, the root folder.
    return "/";
}

std::string applicationdatafolder() { return {}; }

std::vector<std::string> installedprogramfolders() { return {}; }

void utf8console() {}

// No SA_RESTART among the flags: a blocking call interrupted by one of these signals fails with
// EINTR instead of resuming, so the request is seen.
StopRequests::StopRequests() {
    stopsignal = 0;
    struct sigaction action {};
    action.sa_handler = onstopsignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(stopsignals); ++i)
        ::sigaction(stopsignals[i], &action, &previous[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previouspipe);
}

StopRequests::~StopRequests() {
    for (std::size_t i = 0; i < std::size(stopsignals); ++i)
        ::sigaction(stopsignals[i], &previous[i], nullptr);
    ::sigaction(SIGPIPE, &previouspipe, nullptr);
}

int StopRequests::received() { return static_cast<int>(stopsignal); }

int StopRequests::interrupt() { return SIGINT; }

// Linux keeps a nice value per thread: its thread id names the calling
// thread alone. A small step: the thread still competes with other
// programs much as before, but the window's thread goes first.
bool lowerthreadpriority() {
    const auto self = static_cast<id_t>(::gettid());
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, self);
    // -1 is also a valid nice value, so only errno, cleared before, tells a failure; adding 2
    // raises the nice value and so lowers priority, 0 becoming 2.
    if (now == -1 && errno != 0) return false;
    return ::setpriority(PRIO_PROCESS, self, now + 2) == 0;
}

}  // namespace pellacot::platform
