#include "common/descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>

namespace pellacot {

namespace {

// Set once at start, read by later runs (on any thread).
std::atomic<bool> closedatstart[3] = {false, false, false};

}  // namespace

bool claimstandarddescriptors() {
    bool ok = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        closedatstart[fd] = true;
        // open gives the lowest free number, which is this one: the ones
        // below it are open by now.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened == fd) continue;
        if (opened >= 0) ::close(opened);
        ok = false;
    }
    return ok;
}

bool standarddescriptorwasclosed(int fd) { return fd >= 0 && fd <= 2 && closedatstart[fd]; }

}  // namespace pellacot
