#include "common/descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace pellacot {

bool claimstandarddescriptors() {
    bool ok = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open gives the lowest free number, which is this one: the ones
        // below it are open by now.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened == fd) continue;
        if (opened >= 0) ::close(opened);
        ok = false;
    }
    return ok;
}

}  // namespace pellacot
