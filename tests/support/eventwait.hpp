#pragma once
// Handles the application's events until a condition holds. QTest::qWaitFor
// sleeps between its rounds, which a run that waits for the window at each
// step (lockstep) would pay at every step; this waits for events instead.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace pellacot::testing {

template <typename Condition>
bool processuntil(Condition done, int timeoutms = 600000) {
    const QDeadlineTimer deadline(timeoutms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        // Wakes at the next event, or after a while to look at the deadline.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

}  // namespace pellacot::testing
