#include "ui/windowrun.hpp"

#include "common/desktop.hpp"
#include "common/paths.hpp"
#include "engine/checks.hpp"
#include "engine/contactstage.hpp"
#include "engine/runmessages.hpp"
#include "output/separator.hpp"
#include "ui/windowseparator.hpp"

#include <chrono>

namespace pellacot {

namespace {

using runclock = std::chrono::steady_clock;

const std::string workingtext =
    "Working... please be patient! (to cancel press cancel or ctrl+alt+del and \"end task\")";

void showerror(Desktop& desktop, const HarvestError& error) {
    if (error.kind == ErrorKind::input)
        desktop.showplain(error.message);
    else
        desktop.showerror(error.message);
}

// Turns the job's events into the window's steps.
class WindowEvents : public HarvestEvents {
public:
    WindowEvents(RunHost& host, const RunRequest& request, runclock::time_point start, RunResult& result)
        : host_(host), request_(request), start_(start), result_(result) {}

    void started() override {
        started_ = true;
        host_.flags().running = true;
        host_.disableitems();
    }
    void mailboxopened(std::string_view path, std::int64_t) override {
        host_.addhistory(History::dbx, std::string(path));
    }
    void scanning(std::int64_t total) override {
        scanning_ = true;
        host_.setbuttons(RunButtons::scanning);
        host_.addhistory(History::outputopen, request_.outputpath);
        host_.setprogressrange(total);
        host_.setstatus(workingtext);
    }
    // The window's lists keep copies of their own.
    void found(std::string_view address, std::string_view name) override {
        host_.found(std::string(address), std::string(name));
    }
    void excluded(std::string_view entry) override { host_.excluded(std::string(entry)); }
    void progress(std::int64_t position) override { host_.setprogress(position); }
    void pump() override { host_.pump(); }
    bool cancelled() override { return host_.flags().cancel; }
    void failed(const HarvestError& error) override { showerror(host_.desktop(), error); }

    void scanended(const HarvestResult& harvest) override {
        const std::int64_t kept = harvest.kept;
        result_.found = kept;
        if (harvest.outcome == HarvestOutcome::cancelled) {
            host_.setstatus("Cancelled searching!! Open output file to check results.");
            return;
        }
        Desktop& desktop = host_.desktop();
        desktop.beep();
        result_.elapsedms =
            std::chrono::duration_cast<std::chrono::milliseconds>(runclock::now() - start_).count();
        std::string status = "End of searching! It took " + elapsedtext(result_.elapsedms) + ". Found " +
                             std::to_string(kept) + " addresses. Open output file to check results.";
        // Files of a folder that were passed over would else go unnoticed.
        if (harvest.skippedfiles > 0) status += " " + runmessages::skippedfiles(harvest.skippedfiles) + ".";
        host_.setstatus(status);
        if (desktop.messagebox(
                BoxKind::confirmation, Buttons::yesno,
                "End of searching! Continue without opening of output file to check results?") == Answer::no)
            desktop.shellopen(host_.currentoutputpath());
        host_.pump();
    }

    void closing() override {
        if (scanning_) host_.setbuttons(RunButtons::finished);
    }

    bool wasstarted() const { return started_; }

private:
    RunHost& host_;
    const RunRequest& request_;
    runclock::time_point start_;
    RunResult& result_;
    bool started_ = false;
    bool scanning_ = false;
};

}  // namespace

RunResult runinwindow(const RunRequest& request, RunHost& host) {
    const auto start = runclock::now();
    RunResult result;
    Desktop& desktop = host.desktop();

    // A malformed code is fatal: its own box, and the program ends.
    if (!separatororquit(request.separatorcode, desktop)) {
        result.outcome = RunOutcome::fatal;
        return result;
    }
    host.flags().cancel = false;

    HarvestRequest job;
    job.mailboxes = {request.mailboxpath};
    job.outputpath = request.outputpath;
    job.separatorcode = request.separatorcode;
    job.header = request.header;
    job.filter = request.filter;
    job.temporaryfolder = request.outputfolder;
    job.overwrite = true;  // the window asks below
    job.writeeachaddress = true;
    job.mode = request.contacts ? HarvestMode::contacts : HarvestMode::bytes;
    job.bodies = request.contacts && request.bodies;
    job.people = request.contacts && request.people;
    if (request.contacts) job.owner = request.owner;
    job.lengthlimitgiven = request.lengthlimitgiven;
    job.collectcontacts = true;
    if (!request.knownbook.empty()) job.knownbooks = {request.knownbook};
    if (const auto refusal = checkrequest(job)) {
        showerror(desktop, *refusal);
        return result;
    }

    host.addhistory(History::outputselect, request.outputpath);
    if (pathkind(request.outputpath) == PathKind::file &&
        desktop.messagebox(BoxKind::warning, Buttons::yesno,
                           "You are about to write to file " + request.outputpath +
                               ". You will loose all existing info in this file! Really overwrite??") !=
            Answer::yes)
        return result;

    WindowEvents events(host, request, start, result);
    HarvestResult harvest = runharvest(job, events);
    result.found = harvest.kept;
    result.contacts = std::move(harvest.contacts);
    if (request.contacts) result.summary = contactssummary(harvest, request.filter);
    switch (harvest.outcome) {
        case HarvestOutcome::refused:
            result.outcome = RunOutcome::notstarted;
            break;
        case HarvestOutcome::complete:
            result.outcome = RunOutcome::complete;
            break;
        case HarvestOutcome::cancelled:
            result.outcome = RunOutcome::cancelled;
            break;
        case HarvestOutcome::failed:
        case HarvestOutcome::readergone:  // only standard output has a reader; a window writes files
            result.outcome = RunOutcome::failed;
            break;
    }
    if (events.wasstarted()) {
        host.flags().running = false;
        host.enableitems();
    }
    return result;
}

void cancelinwindow(RunHost& host) {
    host.flags().cancel = true;
    host.flags().running = false;
    host.enableitems();
}

}  // namespace pellacot
