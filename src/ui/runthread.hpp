#pragma once
// The window's run on a thread of its own. The run (runinwindow) works there
// with a host that passes everything it tells the window over to the
// window's thread, in the order told: everything waits in a batch that the
// window takes in every few milliseconds, and what asks for an answer (a
// message box, the output path as it stands) also waits for the window to
// answer it. So the window never scans, never pumps its own events for a
// scan, and shows the run's steps and boxes in the order the run makes them.
// Cancel reaches the run through the window's cancel flag, which it polls.
//
// The run's thread never calls Qt: it hands its tasks over under a standard
// mutex, and the window looks for them (and for the thread's end) on a timer
// of its own. So every hand-over is one the thread sanitizer can follow.

#include "ui/windowrun.hpp"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pellacot {

// The way from the run's thread to the window's: tasks run on the window's
// thread in the order they were handed in.
class RunBridge {
public:
    // progress: applies a position of the progress bar; positions that wait
    // together are taken as the last of them. entries: takes found and
    // excluded entries that waited together (each list's in order).
    using Entries = std::function<void(std::vector<FoundEntry>&, std::vector<std::string>&)>;
    RunBridge(std::function<void(std::int64_t)> progress, Entries entries);

    // The run's side. A task that only shows something: it runs at the next
    // drain (before the run goes on when in lockstep).
    void post(std::function<void()> task);
    void postprogress(std::int64_t position);
    // Found and excluded entries join the entries waiting at the end of the
    // queue, if any: the window takes them in one go.
    void postfound(FoundEntry entry);
    void postexcluded(std::string entry);
    // A task whose answer the run needs: it waits for the window to run it.
    // Once the bridge is abandoned the answer is `ifabandoned`.
    template <typename T>
    T ask(std::function<T()> task, T ifabandoned);

    // The window's side: runs what waits, in order.
    void drain();
    // The window goes away: nothing more runs on its side, and every question
    // waiting or still to come is answered with its fallback.
    void abandon();
    // Each task handed in is run before the run goes on: slow, but a test
    // can change the world at a given step of the run as it could when the
    // run worked on the window's own thread.
    void setlockstep(bool on);
    bool lockstep();
    // Ready for the next run after one was abandoned.
    void reopen();

private:
    struct Task {
        enum class Kind { call, progress, entries };
        Kind kind = Kind::call;
        std::function<void()> run;
        std::int64_t position = 0;
        std::vector<FoundEntry> found;
        std::vector<std::string> excluded;
    };
    // Gives add the entries task at the end of the queue, appended if there
    // is none (or in lockstep, where each entry is a task of its own).
    template <typename Add>
    void addentry(Add add);
    // Under mutex_: appends and gives the task's ticket; 0 once abandoned.
    std::uint64_t append(Task task);
    // Whether the task of this ticket ran (false: abandoned before it did).
    bool waitfor(std::uint64_t ticket, std::unique_lock<std::mutex>& lock);

    std::function<void(std::int64_t)> progress_;
    Entries entries_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<Task> tasks_;
    std::uint64_t appended_ = 0;
    std::uint64_t finished_ = 0;
    bool abandoned_ = false;
    bool lockstep_ = false;
};

template <typename T>
T RunBridge::ask(std::function<T()> task, T ifabandoned) {
    auto answer = std::make_shared<std::optional<T>>();
    const std::uint64_t ticket = [&] {
        std::lock_guard lock(mutex_);
        // The answer lives on in the task should the run have given up waiting.
        Task t;
        t.run = [answer, task = std::move(task)] { *answer = task(); };
        return append(std::move(t));
    }();
    if (ticket == 0) return ifabandoned;
    std::unique_lock lock(mutex_);
    if (!waitfor(ticket, lock) || !answer->has_value()) return ifabandoned;
    return std::move(**answer);
}

// A window's run on its thread. `window` is the window as a RunHost (its
// thread's side); `refresh` brings its lists and bar up to date after the
// run's events were taken in.
class RunThread : public QObject {
    Q_OBJECT
public:
    RunThread(RunHost& window, std::function<void()> refresh, QObject* parent = nullptr);
    ~RunThread() override;

    // Starts the run; false (and nothing done) while one is under way.
    bool start(RunRequest request);
    // From the click on Run until the run's thread has ended and its last
    // steps are shown.
    bool active() const { return worker_.joinable(); }
    // Ends a run for good because the window goes: the run stops as on
    // Cancel, questions it still asks are answered with their fallback and
    // nothing more reaches the window; returns once its thread has ended.
    void stop();
    // In lockstep the window looks for the run's tasks all the time, not
    // every few milliseconds. Set before start.
    void setlockstep(bool on);
    // How often the window takes in the run's events.
    static constexpr int drainmilliseconds = 20;

    // Asks the run to stop as Cancel does, without touching the window's flags
    // (the run may not have cleared its cancel flag yet).
    void requeststop() { stopping_ = true; }
    // The result of the run that ended last.
    RunResult takeresult() { return std::move(result_); }

signals:
    // The run ended and everything it told was shown.
    void ended();

private:
    void drain();

    RunHost& window_;
    std::function<void()> refresh_;
    RunBridge bridge_;
    QTimer drainer_;
    std::thread worker_;
    std::atomic<bool> finished_ = false;
    std::atomic<bool> stopping_ = false;
    bool lockstep_ = false;  // the window's side of the bridge's setting
    RunResult result_;
};

}  // namespace pellacot
