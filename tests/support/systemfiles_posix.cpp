#include "support/systemfiles.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <string_view>

namespace pellacot::testing {

std::string nosymlinks() { return {}; }
std::string nofifos() { return {}; }
std::string nopermissionbits() { return {}; }
std::string nodevices() { return {}; }
std::string noforkorsignals() { return {}; }

bool makesymlink(const std::string& target, const std::string& path) {
    return ::symlink(target.c_str(), path.c_str()) == 0;
}

bool makehardlink(const std::string& target, const std::string& path) {
    return ::link(target.c_str(), path.c_str()) == 0;
}

bool makefifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool setpermissions(const std::string& path, std::uint32_t mode) {
    return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

std::uint32_t permissionsof(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

std::uint32_t setumask(std::uint32_t mask) { return ::umask(static_cast<mode_t>(mask)); }

bool privileged() { return ::geteuid() == 0; }

std::optional<std::string> zerodevice() { return "/dev/zero"; }
std::optional<std::string> fulldevice() { return "/dev/full"; }
std::string nulldevice() { return "/dev/null"; }

bool closeonexec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }
bool nonblocking(int fd) { return (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

bool renamesoveropenfiles() { return true; }

std::string notafoldertext() { return "Not a directory"; }

std::string maildirinfo(std::string_view flags) { return ":" + std::string(flags); }

void setenvironment(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
void unsetenvironment(const char* name) { ::unsetenv(name); }

namespace {
struct sigaction beforetest {};
}  // namespace

int catchtestsignal(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGUSR1, &action, &beforetest) == 0 ? SIGUSR1 : 0;
}

void releasetestsignal() { ::sigaction(SIGUSR1, &beforetest, nullptr); }

std::optional<std::string> findprogram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

ProgramRun runprogram(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    ProgramRun run;
    int pipefd[2];
    if (::pipe(pipefd) != 0) return run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipefd[1], 1);
        const int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0) ::dup2(devnull, 0);
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        for (const auto& assignment : environment) ::putenv(const_cast<char*>(assignment.c_str()));
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(pipefd[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipefd[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

}  // namespace pellacot::testing
