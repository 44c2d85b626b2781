#include "support/systemfiles.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellacot::testing {

std::string nosymlinks() { return {}; }
std::string nofifos() { return {}; }
std::string nopermissionbits() { return {}; }

bool makesymlink(const std::string& target, const std::string& path) {
    return ::symlink(target.c_str(), path.c_str()) == 0;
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

}  // namespace pellacot::testing
