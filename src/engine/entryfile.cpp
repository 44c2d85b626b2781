#include "engine/entryfile.hpp"

#include <unistd.h>
#include <cerrno>

namespace pellacot {

void EntryFile::openstandardoutput() {
    eachentry_ = false;
    stream_ = STDOUT_FILENO;
}

bool EntryFile::opennull(const std::string& path) {
    eachentry_ = false;
    stream_ = opennulldevice(path);
    ownsstream_ = stream_ >= 0;
    return ownsstream_;
}

bool EntryFile::writestream() {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
        const ssize_t n = ::write(stream_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EPIPE) readergone_ = true;
        if (n <= 0) return false;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace pellacot
