#include "ui/signalclose.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>

namespace pellacot {

namespace {

// The self-pipe: a signal handler may only write a byte; the event loop reads it.
int signalpipe[2] = {-1, -1};

extern "C" void onclosesignal(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    // A full pipe already holds a byte to wake the window: losing this one is harmless.
    if (::write(signalpipe[1], &byte, 1) < 0) {
    }
    errno = saved;
}

}  // namespace

void closeonsignals(QWidget* window) {
    if (signalpipe[0] < 0 && ::pipe2(signalpipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalpipe[0], QSocketNotifier::Read, window);
    QPointer<QWidget> target(window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [target] {
        char bytes[16];
        while (::read(signalpipe[0], bytes, sizeof bytes) > 0) {
        }
        if (target) target->close();
    });
    struct sigaction action {};
    action.sa_handler = onclosesignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
}

}  // namespace pellacot
