#pragma once
// A RunHost that records what the run tells the window, with a hook in the
// pump so a test can change the files under a running scan.

#include "support/scripteddesktop.hpp"
#include "ui/windowrun.hpp"

#include <functional>
#include <string>
#include <vector>

namespace pellacot::testing {

class RecordingHost : public RunHost {
public:
    Desktop& desktop() override { return desk; }
    RunFlags& flags() override { return runflags; }
    void disableitems() override { ++disablecalls; }
    void enableitems() override { ++enablecalls; }
    void setbuttons(RunButtons state) override { buttons.push_back(state); }
    void addhistory(History, const std::string&) override {}
    void setstatus(const std::string& text) override { status = text; }
    void setprogressrange(std::int64_t maximum) override { range = maximum; }
    void setprogress(std::int64_t position) override { progress = position; }
    void found(const std::string& address, const std::string&) override { foundlist.push_back(address); }
    void excluded(const std::string& entry) override { excludedlist.push_back(entry); }
    void pump() override {
        if (onpump) onpump();
    }
    std::string currentoutputpath() override { return outputnow; }

    ScriptedDesktop desk;
    RunFlags runflags;
    int disablecalls = 0;
    int enablecalls = 0;
    std::vector<RunButtons> buttons;
    std::string status;
    std::int64_t range = -1;
    std::int64_t progress = -1;
    std::vector<std::string> foundlist;
    std::vector<std::string> excludedlist;
    std::function<void()> onpump;
    std::string outputnow;
};

}  // namespace pellacot::testing
