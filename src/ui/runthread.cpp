#include "ui/runthread.hpp"

#include "common/desktop.hpp"
#include "platform/process.hpp"

#include <utility>

namespace pellacot {

RunBridge::RunBridge(std::function<void(std::int64_t)> progress, Entries entries)
    : progress_(std::move(progress)), entries_(std::move(entries)) {}

std::uint64_t RunBridge::append(Task task) {
    if (abandoned_) return 0;
    tasks_.push_back(std::move(task));
    return ++appended_;
}

void RunBridge::post(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    Task t;
    t.run = std::move(task);
    const std::uint64_t ticket = append(std::move(t));
    if (ticket == 0 || !lockstep_) return;
    waitfor(ticket, lock);
}

void RunBridge::postprogress(std::int64_t position) {
    std::unique_lock lock(mutex_);
    // The bar shows where the run is when the window looks: a position that
    // has not been shown yet is only replaced.
    if (!lockstep_ && !tasks_.empty() && tasks_.back().kind == Task::Kind::progress) {
        tasks_.back().position = position;
        return;
    }
    Task t;
    t.kind = Task::Kind::progress;
    t.position = position;
    const std::uint64_t ticket = append(std::move(t));
    if (ticket == 0 || !lockstep_) return;
    waitfor(ticket, lock);
}

// An entry joins the batch waiting at the end of the queue, or starts one; in
// lockstep each entry is a batch of its own that the run waits for.
template <typename Add>
void RunBridge::addentry(Add add) {
    std::unique_lock lock(mutex_);
    if (abandoned_) return;
    if (!lockstep_ && !tasks_.empty() && tasks_.back().kind == Task::Kind::entries) {
        add(tasks_.back());
        return;
    }
    Task t;
    t.kind = Task::Kind::entries;
    add(t);
    const std::uint64_t ticket = append(std::move(t));
    if (ticket != 0 && lockstep_) waitfor(ticket, lock);
}

void RunBridge::postfound(FoundEntry entry) {
    addentry([&](Task& t) { t.found.push_back(std::move(entry)); });
}

void RunBridge::postexcluded(std::string entry) {
    addentry([&](Task& t) { t.excluded.push_back(std::move(entry)); });
}

bool RunBridge::waitfor(std::uint64_t ticket, std::unique_lock<std::mutex>& lock) {
    done_.wait(lock, [&] { return finished_ >= ticket || abandoned_; });
    return finished_ >= ticket;
}

void RunBridge::drain() {
    std::vector<Task> batch;
    {
        std::lock_guard lock(mutex_);
        if (abandoned_) return;
        batch.swap(tasks_);
    }
    std::size_t ran = 0;
    for (Task& task : batch) {
        // A box shown by a task runs the window's events: the window may go meanwhile.
        if (abandoned_) break;
        switch (task.kind) {
            case Task::Kind::call:
                task.run();
                break;
            case Task::Kind::progress:
                progress_(task.position);
                break;
            case Task::Kind::entries:
                entries_(task.found, task.excluded);
                break;
        }
        ++ran;
    }
    {
        std::lock_guard lock(mutex_);
        finished_ += ran;
    }
    done_.notify_all();
}

void RunBridge::abandon() {
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        tasks_.clear();
    }
    done_.notify_all();
}

void RunBridge::reopen() {
    std::lock_guard lock(mutex_);
    abandoned_ = false;
    tasks_.clear();
    finished_ = appended_;
}

bool RunBridge::lockstep() {
    std::lock_guard lock(mutex_);
    return lockstep_;
}

void RunBridge::setlockstep(bool on) {
    std::lock_guard lock(mutex_);
    lockstep_ = on;
}

namespace {

// The window's Desktop as the run's thread sees it: every box and dialog is
// shown by the window's thread while the run waits for the answer. Tasks
// hold the window, never this object: the run's thread may have ended when
// they run.
class ThreadedDesktop : public Desktop {
public:
    ThreadedDesktop(Desktop& window, RunBridge& bridge) : window_(window), bridge_(bridge) {}

    Answer messagebox(BoxKind kind, Buttons buttons, const std::string& text) override {
        return bridge_.ask<Answer>(
            [w = &window_, kind, buttons, text] { return w->messagebox(kind, buttons, text); },
            Answer::cancel);
    }
    bool launch(const std::string& target) override {
        return bridge_.ask<bool>([w = &window_, target] { return w->launch(target); }, false);
    }
    std::optional<std::string> browseforfolder(const std::string& title, const std::string& root) override {
        return bridge_.ask<std::optional<std::string>>(
            [w = &window_, title, root] { return w->browseforfolder(title, root); }, std::nullopt);
    }
    std::optional<std::string> openfile(const FileDialogRequest& request) override {
        return bridge_.ask<std::optional<std::string>>(
            [w = &window_, request] { return w->openfile(request); }, std::nullopt);
    }
    std::optional<SaveChoice> savefile(const FileDialogRequest& request, std::size_t preselect) override {
        return bridge_.ask<std::optional<SaveChoice>>(
            [w = &window_, request, preselect] { return w->savefile(request, preselect); }, std::nullopt);
    }
    std::optional<std::string> inputbox(const std::string& title, const std::string& prompt,
                                        const std::string& preset) override {
        return bridge_.ask<std::optional<std::string>>(
            [w = &window_, title, prompt, preset] { return w->inputbox(title, prompt, preset); },
            std::nullopt);
    }
    void beep() override {
        bridge_.post([w = &window_] { w->beep(); });
    }

protected:
    // The window's own fatal path: it closes without its closing steps.
    void quitapplication() override {
        bridge_.post([w = &window_] { w->fatalquit(); });
    }

private:
    Desktop& window_;
    RunBridge& bridge_;
};

// The window as the run's thread sees it.
class ThreadedHost : public RunHost {
public:
    ThreadedHost(RunHost& window, RunBridge& bridge, const std::atomic<bool>& stopping)
        : window_(window),
          bridge_(bridge),
          stopping_(stopping),
          desktop_(window.desktop(), bridge),
          lockstep_(bridge.lockstep()) {}

    Desktop& desktop() override { return desktop_; }
    RunFlags& flags() override { return window_.flags(); }
    void disableitems() override {
        bridge_.post([w = &window_] { w->disableitems(); });
    }
    void enableitems() override {
        bridge_.post([w = &window_] { w->enableitems(); });
    }
    void setbuttons(RunButtons state) override {
        bridge_.post([w = &window_, state] { w->setbuttons(state); });
    }
    void addhistory(History which, const std::string& path) override {
        bridge_.post([w = &window_, which, path] { w->addhistory(which, path); });
    }
    void setstatus(const std::string& text) override {
        bridge_.post([w = &window_, text] { w->setstatus(text); });
    }
    void setprogressrange(std::int64_t maximum) override {
        bridge_.post([w = &window_, maximum] { w->setprogressrange(maximum); });
    }
    void setprogress(std::int64_t position) override { bridge_.postprogress(position); }
    void found(const std::string& address, const std::string& name) override {
        bridge_.postfound({address, name});
    }
    void excluded(const std::string& entry) override { bridge_.postexcluded(entry); }
    // The window keeps itself alive on its own thread; in lockstep it sees
    // each pump, as it did when the run pumped its events.
    void pump() override {
        if (lockstep_) bridge_.post([w = &window_] { w->pump(); });
    }
    bool cancelrequested() override { return window_.flags().cancel || stopping_; }
    std::string currentoutputpath() override {
        return bridge_.ask<std::string>([w = &window_] { return w->currentoutputpath(); }, {});
    }

private:
    RunHost& window_;
    RunBridge& bridge_;
    const std::atomic<bool>& stopping_;
    ThreadedDesktop desktop_;
    const bool lockstep_;
};

}  // namespace

RunThread::RunThread(RunHost& window, std::function<void()> refresh, QObject* parent)
    : QObject(parent),
      window_(window),
      refresh_(std::move(refresh)),
      bridge_([this](std::int64_t position) { window_.setprogress(position); },
              [this](std::vector<FoundEntry>& found, std::vector<std::string>& excluded) {
                  // In lockstep each entry comes alone, and the window sees it as the run tells it.
                  if (lockstep_) {
                      for (const FoundEntry& e : found) window_.found(e.address, e.name);
                      for (const std::string& e : excluded) window_.excluded(e);
                      return;
                  }
                  if (!found.empty()) window_.foundmany(found);
                  if (!excluded.empty()) window_.excludedmany(excluded);
              }) {
    drainer_.setInterval(drainmilliseconds);
    connect(&drainer_, &QTimer::timeout, this, &RunThread::drain);
}

RunThread::~RunThread() { stop(); }

void RunThread::setlockstep(bool on) {
    lockstep_ = on;
    bridge_.setlockstep(on);
    drainer_.setInterval(on ? 0 : drainmilliseconds);
}

bool RunThread::start(RunRequest request) {
    if (worker_.joinable()) return false;
    stopping_ = false;
    finished_ = false;
    bridge_.reopen();
    result_ = RunResult{};
    worker_ = std::thread([this, request = std::move(request)] {
        // The run and the scanning threads it starts yield to the window's
        // thread, which must stay quick to answer the user; if the system
        // refuses, the run is only less polite.
        (void)platform::lowerthreadpriority();
        {
            ThreadedHost host(window_, bridge_, stopping_);
            result_ = runinwindow(request, host);
        }
        finished_.store(true, std::memory_order_release);
    });
    drainer_.start();
    return true;
}

// Takes in what the run told; once its thread has ended, the rest of it, and
// the run is over.
void RunThread::drain() {
    const bool finished = finished_.load(std::memory_order_acquire);
    bridge_.drain();
    refresh_();
    // A box shown by a task may have let the window stop the run meanwhile.
    if (!finished || !worker_.joinable()) return;
    worker_.join();
    drainer_.stop();
    emit ended();
}

void RunThread::stop() {
    if (!worker_.joinable()) return;
    stopping_ = true;
    bridge_.abandon();
    drainer_.stop();
    worker_.join();
}

}  // namespace pellacot
