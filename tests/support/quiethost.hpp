#pragma once
// A RunHost that shows nothing: the window's run with every report dropped,
// the questions answered by a scripted desktop (Yes unless queued otherwise).

#include "support/scripteddesktop.hpp"
#include "ui/windowrun.hpp"

#include <string>

namespace pellacot::testing {

class QuietRunHost : public RunHost {
public:
    explicit QuietRunHost(std::string outputpath = {}) : outputpath_(std::move(outputpath)) {}
    Desktop& desktop() override { return desk; }
    RunFlags& flags() override { return runflags; }
    void disableitems() override {}
    void enableitems() override {}
    void setbuttons(RunButtons) override {}
    void addhistory(History, const std::string&) override {}
    void setstatus(const std::string&) override {}
    void setprogressrange(std::int64_t) override {}
    void setprogress(std::int64_t) override {}
    void found(const std::string&, const std::string&) override {}
    void excluded(const std::string&) override {}
    void pump() override {}
    std::string currentoutputpath() override { return outputpath_; }

    ScriptedDesktop desk;
    RunFlags runflags;

private:
    std::string outputpath_;
};

}  // namespace pellacot::testing
