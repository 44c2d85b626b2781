#pragma once
// A RunHost for tests: records everything the run tells the window, in one
// ordered event log as well as per kind, and lets a test act from inside the
// run (press Cancel, delete a file, change the files under a running scan)
// through the pump and found callbacks.

#include "support/scripteddesktop.hpp"
#include "ui/windowrun.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace pellacot::testing {

// The name an event log gives a value of a small enumeration.
template <typename E>
std::string nameof(E value, std::initializer_list<std::pair<E, const char*>> names) {
    for (const auto& [known, name] : names)
        if (known == value) return name;
    return "?";
}

inline std::string historyname(History which) {
    return nameof(which, {{History::outputselect, "outputselect"},
                          {History::dbx, "dbx"},
                          {History::outputopen, "outputopen"}});
}

inline std::string buttonsname(RunButtons state) {
    return nameof(state, {{RunButtons::ready, "ready"},
                          {RunButtons::scanning, "scanning"},
                          {RunButtons::finished, "finished"}});
}

// The scripted desktop, also writing boxes, shell requests and beeps into
// the host's event log so that their order against the run's other steps shows.
class LoggingDesktop : public ScriptedDesktop {
public:
    explicit LoggingDesktop(std::vector<std::string>& log) : log_(log) {}
    Answer messagebox(BoxKind kind, Buttons buttons, const std::string& text) override {
        log_.push_back("box:" + text);
        return ScriptedDesktop::messagebox(kind, buttons, text);
    }
    bool launch(const std::string& target) override {
        log_.push_back("open:" + target);
        return ScriptedDesktop::launch(target);
    }
    void beep() override {
        log_.push_back("beep");
        ScriptedDesktop::beep();
    }

private:
    std::vector<std::string>& log_;
};

class RecordingHost : public RunHost {
public:
    Desktop& desktop() override { return desk; }
    RunFlags& flags() override { return runflags; }
    void disableitems() override {
        ++disables;
        events.push_back("disableitems");
    }
    void enableitems() override {
        ++enables;
        events.push_back("enableitems");
    }
    void setbuttons(RunButtons state) override {
        buttons.push_back(state);
        events.push_back("buttons:" + buttonsname(state));
    }
    void addhistory(History which, const std::string& path) override {
        history.emplace_back(which, path);
        events.push_back("history:" + historyname(which) + ":" + path);
    }
    void setstatus(const std::string& text) override {
        statuses.push_back(text);
        events.push_back("status:" + text);
    }
    void setprogressrange(std::int64_t maximum) override {
        progressmaximum = maximum;
        events.push_back("progressrange:" + std::to_string(maximum));
    }
    void setprogress(std::int64_t position) override { progress.push_back(position); }
    void found(const std::string& address, const std::string&) override {
        foundLB.push_back(address);
        if (onfound) onfound(*this);
    }
    void excluded(const std::string& entry) override { excludedLB.push_back(entry); }
    void pump() override {
        ++pumps;
        if (onpump) onpump(*this);
    }
    std::string currentoutputpath() override { return outputE; }

    // Position of the first event that starts with the prefix; events.size() if none.
    std::size_t eventindex(const std::string& prefix) const {
        const auto it = std::find_if(events.begin(), events.end(),
                                     [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
        return static_cast<std::size_t>(it - events.begin());
    }
    bool hasevent(const std::string& prefix) const { return eventindex(prefix) < events.size(); }
    // The status line as the run left it; empty when it set none.
    std::string laststatus() const { return statuses.empty() ? std::string() : statuses.back(); }
    // The progress bar's last position; -1 when it was never set.
    std::int64_t lastprogress() const { return progress.empty() ? -1 : progress.back(); }

    // Declared before the desktop, which writes into it.
    std::vector<std::string> events;
    LoggingDesktop desk{events};
    RunFlags runflags;

    // What the test scripts.
    std::function<void(RecordingHost&)> onpump;
    std::function<void(RecordingHost&)> onfound;
    std::string outputE;  // the output path box as it reads at the end of the run

    // What the run did.
    int disables = 0;
    int enables = 0;
    int pumps = 0;
    std::vector<RunButtons> buttons;
    std::vector<std::pair<History, std::string>> history;
    std::vector<std::string> statuses;
    std::int64_t progressmaximum = -1;
    std::vector<std::int64_t> progress;
    std::vector<std::string> foundLB;
    std::vector<std::string> excludedLB;
};

}  // namespace pellacot::testing
