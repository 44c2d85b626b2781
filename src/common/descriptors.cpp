#include "common/descriptors.hpp"

#include "platform/files.hpp"
#include "platform/process.hpp"

#include <atomic>

namespace pellacot {

namespace {

// Set once at start, read by later runs (on any thread).
std::atomic<bool> closedatstart[3] = {false, false, false};

}  // namespace

bool claimstandarddescriptors() {
    bool ok = true;
    platform::utf8console();
    for (int fd = 0; fd <= 2; ++fd) {
        // Bytes in and out as they are: no line-end translation of a mailbox
        // read from stdin or of a list written to stdout.
        platform::binarymode(fd);
        if (!platform::descriptorclosed(fd)) continue;
        closedatstart[fd] = true;
        // open gives the lowest free number, which is this one: the ones
        // below it are open by now.
        const int opened = platform::opennull();
        if (opened == fd) continue;
        if (opened >= 0) platform::closefile(opened);
        ok = false;
    }
    return ok;
}

bool standarddescriptorwasclosed(int fd) { return fd >= 0 && fd <= 2 && closedatstart[fd]; }

}  // namespace pellacot
