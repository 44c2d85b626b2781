#include "engine/run.hpp"

#include "common/desktop.hpp"
#include "common/paths.hpp"
#include "common/strings.hpp"
#include "common/textfile.hpp"
#include "engine/addressset.hpp"
#include "engine/mailboxfile.hpp"
#include "engine/scanner.hpp"
#include "output/outputfile.hpp"
#include "output/separator.hpp"

#include <chrono>
#include <cstdio>

namespace pellacot {

namespace {
const std::string workingtext =
    "Working... please be patient! (to cancel press cancel or ctrl+alt+del and \"end task\")";
}

// The decisions for every address the scanner hands out, in this order:
// length limit, specific items, doubles, keep.
class Harvest::Decisions : public ScanSink {
public:
    Decisions(const RunRequest& request, std::string separator, std::int64_t longerlimit, RunHost& host,
              const std::string& temporarypath)
        : request_(request),
          separator_(std::move(separator)),
          longerlimit_(longerlimit),
          host_(host),
          temporarypath_(temporarypath) {}

    void pump() override { host_.pump(); }
    bool cancelled() const override { return host_.flags().cancel; }
    void progress(std::int64_t position) override { host_.setprogress(offset_ + position); }

    bool address(std::string_view token, std::string_view lower) override {
        const ExcludeFilter& filter = request_.filter;
        if (filter.longeron && static_cast<std::int64_t>(lower.size()) > longerlimit_) {
            host_.excluded(std::string(token));
            return true;
        }
        if (filter.itemson) {
            for (const auto& item : filter.items) {
                if (!item.empty() && lower.find(item) != std::string_view::npos) {
                    host_.excluded(std::string(lower));
                    return true;
                }
            }
        }
        // The set mirrors the temporary file, which holds exactly the
        // addresses kept so far, one per line.
        if (filter.doubleson && seen_.contains(lower)) return true;

        // Both files stay open for the run; every append still fails as an
        // append to a reopened file would (see FileAppender).
        const std::string address(lower);
        outputline_.assign(address).append(separator_);
        if (!output_.append(outputline_)) {
            host_.desktop().showerror("Error: Unable to write to output-file: " + request_.outputpath +
                                      "... probably out of diskspace or read-only folder.");
            return false;
        }
        host_.found(address);
        ++kept_;
        temporaryline_.assign(address).append(crlf);
        if (!temporary_.append(temporaryline_)) {
            host_.desktop().showerror("Error: Unable to write to temp-file: " + temporarypath_ +
                                      "... probably out of diskspace or read-only folder.");
            return false;
        }
        if (filter.doubleson) seen_.insert(address);
        return true;
    }

    bool createfiles() {
        if (!createoutputfile(request_.outputpath, request_.header) || !output_.open(request_.outputpath)) {
            host_.desktop().showerror("Error: Unable to write to output-file: " + request_.outputpath +
                                      "... please enter a valid path... see input data!");
            return false;
        }
        if (!writewholefile(temporarypath_, {}) || !temporary_.open(temporarypath_)) {
            host_.desktop().showerror("Error: Unable to write to temporary-file: " + temporarypath_ +
                                      "... . Probably disk full or folder read-only.");
            return false;
        }
        return true;
    }

    // Closes both files; a failed close of the output file is reported, as
    // the last bytes written may not have reached it.
    bool closefiles() {
        temporary_.close();
        if (output_.close()) return true;
        host_.desktop().showerror("Error: Unable to write to output-file: " + request_.outputpath +
                                  "... probably out of diskspace or read-only folder.");
        return false;
    }

    void setoffset(std::int64_t offset) { offset_ = offset; }
    std::int64_t kept() const { return kept_; }

private:
    const RunRequest& request_;
    std::string separator_;
    std::int64_t longerlimit_;
    RunHost& host_;
    const std::string& temporarypath_;
    AddressSet seen_;
    FileAppender output_;
    FileAppender temporary_;
    std::string outputline_;
    std::string temporaryline_;
    std::int64_t offset_ = 0;
    std::int64_t kept_ = 0;
};

Harvest::Harvest(const RunRequest& request, std::string separator, std::int64_t longerlimit, RunHost& host)
    : temporarypath_(joinpath(request.outputfolder, temporaryname)) {
    decisions_ =
        std::make_unique<Decisions>(request, std::move(separator), longerlimit, host, temporarypath_);
}

Harvest::~Harvest() = default;

bool Harvest::createfiles() { return decisions_->createfiles(); }

std::int64_t Harvest::kept() const { return decisions_->kept(); }

ScanEnd Harvest::scan(BlockReader& reader, std::int64_t filesize, std::int64_t offset) {
    decisions_->setoffset(offset);
    return scanmailbox(reader, filesize, *decisions_);
}

bool Harvest::closefiles() { return decisions_->closefiles(); }

void Harvest::removetemporary() {
    if (pathkind(temporarypath_) == 'f') std::remove(temporarypath_.c_str());
}

std::string elapsedtext(std::int64_t m) {
    return std::to_string(m / 3600000) + " hours, " + std::to_string((m / 60000) % 60) + " minutes, " +
           std::to_string((m / 1000) % 60) + " seconds, " + std::to_string(m % 1000) + " ms";
}

void CancelBClick(RunHost& host) {
    host.flags().cancel = true;
    host.flags().running = false;
    host.enableitems();
}

namespace {

// Brings the window back after a run, however it ended: the mailbox file is
// closed, the temporary file deleted and the input side unlocked.
void closerun(RunHost& host, MailboxFile& mailbox, const std::string& mailboxpath, Harvest* harvest,
              bool scanned) {
    if (scanned) host.setbuttons(RunButtons::finished);
    if (!mailbox.close())
        host.desktop().showerror("Fatal Error: Unable to close dbx-file: " + mailboxpath +
                                 "! Probably system error, restart computer.");
    if (harvest != nullptr) harvest->removetemporary();
    host.flags().running = false;
    host.enableitems();
}

}  // namespace

RunResult RunBClick(const RunRequest& request, RunHost& host) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    RunResult result;
    Desktop& desktop = host.desktop();

    const auto separator = decodeseparator(request.separatorcode, desktop);
    if (!separator) {
        result.outcome = RunOutcome::fatal;
        return result;
    }
    host.flags().cancel = false;

    const std::string& mailboxpath = request.mailboxpath;
    const std::string& outputpath = request.outputpath;
    if (mailboxpath.empty()) {
        desktop.showplain("You forgot to give a dbx-file... please check input!");
        return result;
    }
    if (pathkind(mailboxpath) != 'f') {
        desktop.showplain("DBX-file does not exist!??? Please check input data");
        return result;
    }
    if (outputpath.empty()) {
        desktop.showplain("You forgot to give an output-file... please check input data!");
        return result;
    }
    // Writing the output or the temporary file over the mailbox, or one over
    // the other, would destroy the user's file: refuse before anything is opened.
    const std::string temporarypath = joinpath(request.outputfolder, temporaryname);
    if (samefile(outputpath, mailboxpath)) {
        desktop.showplain("The output-file is the dbx-file itself! Please choose another output-file.");
        return result;
    }
    if (samefile(outputpath, temporarypath) || samefile(mailboxpath, temporarypath)) {
        desktop.showplain("The file " + temporarypath +
                          " is needed as temporary file during a run! Please choose another file.");
        return result;
    }
    std::int64_t longerlimit = 0;
    if (request.filter.longeron) {
        const auto limit = parsedecimal(request.filter.longertext);
        if (!limit) {
            desktop.showplain("The length limit \"" + request.filter.longertext +
                              "\" is not a whole number... please check the exclude filter!");
            return result;
        }
        longerlimit = *limit;
    }
    host.addhistory(History::outputselect, outputpath);
    if (pathkind(outputpath) == 'f' &&
        desktop.messagebox(BoxKind::warning, Buttons::yesno,
                           "You are about to write to file " + outputpath +
                               ". You will loose all existing info in this file! Really overwrite??") !=
            Answer::yes)
        return result;

    host.flags().running = true;
    host.disableitems();

    MailboxFile mailbox;
    if (!mailbox.open(mailboxpath)) {
        desktop.showerror("Error: Unable to read dbx-file: " + mailboxpath);
        closerun(host, mailbox, mailboxpath, nullptr, false);
        return result;
    }
    host.addhistory(History::dbx, mailboxpath);
    const auto filesize = mailbox.size();
    if (!filesize) {
        desktop.showerror("Error: Unable to read dbx-file: " + mailboxpath);
        closerun(host, mailbox, mailboxpath, nullptr, false);
        return result;
    }
    if (pathsize(mailboxpath) == 0) {
        desktop.showplain("DBX-file is empty!??? Please choose other file!!!");
        closerun(host, mailbox, mailboxpath, nullptr, false);
        return result;
    }

    Harvest harvest(request, *separator, longerlimit, host);
    if (!harvest.createfiles()) {
        closerun(host, mailbox, mailboxpath, &harvest, false);
        return result;
    }

    host.setbuttons(RunButtons::scanning);
    host.addhistory(History::outputopen, outputpath);
    host.setprogressrange(*filesize);
    host.setstatus(workingtext);

    const ScanEnd end = harvest.scan(mailbox, *filesize, 0);
    result.found = harvest.kept();
    const bool closed = harvest.closefiles();

    if (!closed) {
        result.outcome = RunOutcome::failed;
    } else if (end == ScanEnd::readfailed) {
        desktop.showerror("Error: Unable to read dbx-file: " + mailboxpath);
        result.outcome = RunOutcome::failed;
    } else if (end == ScanEnd::stopped) {
        result.outcome = RunOutcome::failed;
    } else if (host.flags().cancel) {
        host.setstatus("Cancelled searching!! Open output file to check results.");
        result.outcome = RunOutcome::cancelled;
    } else {
        desktop.beep();
        result.elapsedms =
            std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count();
        host.setstatus("End of searching! It took " + elapsedtext(result.elapsedms) + ". Found " +
                       std::to_string(result.found) + " addresses. Open output file to check results.");
        if (desktop.messagebox(
                BoxKind::confirmation, Buttons::yesno,
                "End of searching! Continue without opening of output file to check results?") == Answer::no)
            desktop.shellopen(host.currentoutputpath());
        host.pump();
        result.outcome = RunOutcome::complete;
    }
    closerun(host, mailbox, mailboxpath, &harvest, true);
    return result;
}

}  // namespace pellacot
