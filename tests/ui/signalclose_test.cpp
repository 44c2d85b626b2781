#include "ui/signalclose.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

namespace pellacot {
namespace {

// Counts close requests and accepts them, as the main window's close box does.
class CloseCounter : public QWidget {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* e) override {
        ++closes;
        e->accept();
    }
};

// Waits for the event loop to handle the signal (the handler only writes a
// byte); fails rather than hangs when it never does.
bool waitforclose(CloseCounter& window, int closes) {
    QElapsedTimer timer;
    timer.start();
    while (window.closes < closes && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return window.closes == closes;
}

TEST(CloseOnSignals, EachStopSignalClosesTheWindowAsItsCloseBoxWould) {
    CloseCounter window;
    window.show();
    closeonsignals(&window);
    int expected = 0;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        window.show();
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(waitforclose(window, ++expected));
        EXPECT_FALSE(window.isVisible());
    }
}

}  // namespace
}  // namespace pellacot
