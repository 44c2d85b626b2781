/*
 * Opens standard output or the null device for gathered writes, and sends the gathered bytes there
 * in one call.
 */
#include "engine/entryfile.hpp"

#include "platform/files.hpp"

#include <cerrno>

namespace pellacot {

void EntryFile::openstandardoutput() {
    eachentry_ = false;
    stream_ = platform::standardoutput;
}

bool EntryFile::opennull(const std::string& path) {
    eachentry_ = false;
    stream_ = opennulldevice(path);
    ownsstream_ = stream_ >= 0;
    return ownsstream_;
}

// errno is cleared first, so an EPIPE seen after a short write comes from this write; that marks
// readergone while still failing.
bool EntryFile::writestream() {
    errno = 0;
    if (platform::writesome(stream_, buffer_) == buffer_.size()) return true;
    if (errno == EPIPE) readergone_ = true;
    return false;
}

}  // namespace pellacot
