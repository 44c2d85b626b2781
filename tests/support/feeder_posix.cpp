#include "support/feeder.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

namespace pellacot::testing {

namespace {

bool put(int fd, const std::string& bytes, std::size_t piece) {
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, std::min(piece, bytes.size() - at));
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

struct Feeder::Writer {
    pid_t child = -1;
};

Feeder::Feeder(const FeederScript& script) : writer_(new Writer) {
    int ends[2];
    if (::pipe(ends) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    const pid_t parent = ::getpid();
    writer_->child = ::fork();
    if (writer_->child < 0) ADD_FAILURE() << "fork failed";
    if (writer_->child == 0) {
        ::close(ends[0]);
        // Only calls that are safe after fork from here on.
        ::signal(SIGPIPE, SIG_DFL);
        const int out = ends[1];
        bool ok = put(out, script.head, script.piece);
        if (script.signalparent != 0) ::kill(parent, script.signalparent);
        for (std::size_t i = 0; ok && i < script.times; ++i) ok = put(out, script.repeat, script.piece);
        if (ok) ok = put(out, script.tail, script.piece);
        if (ok && script.hold > 0) ::sleep(script.hold);
        ::_exit(0);
    }
    ::close(ends[1]);
    read_ = ends[0];
}

Feeder::~Feeder() {
    if (read_ >= 0) ::close(read_);
    if (writer_->child > 0) {
        ::kill(writer_->child, SIGKILL);
        ::waitpid(writer_->child, nullptr, 0);
    }
    delete writer_;
}

bool Feeder::running() const {
    return writer_->child > 0 && ::waitpid(writer_->child, nullptr, WNOHANG) == 0;
}

void Feeder::closeread() {
    if (read_ >= 0) ::close(read_);
    read_ = -1;
}

}  // namespace pellacot::testing
