// The main window's side of a run: the request from its controls, the run
// started on its thread, and what the run tells the window, passed on to the
// status bar, the histories and the Output page.

#include "engine/contactstage.hpp"
#include "ui/filterpanel.hpp"
#include "ui/mainwindow.hpp"
#include "ui/mycustomhistory.hpp"
#include "ui/qtstrings.hpp"
#include "ui/resultlists.hpp"

#include "ui/runthread.hpp"

#include <QLineEdit>

#include <algorithm>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace pellacot {

void TmainF::RunBClick() {
    if (runner_->active()) return;  // one run at a time
    RunRequest request;
    request.mailboxpath = ss(DBXE->text());
    request.outputpath = ss(outputE->text());
    request.separatorcode = settings.separator;
    request.header = settings.header;
    request.outputfolder = settings.outputfolder;
    request.filter = filter_->currentfilter();
    request.contacts = more_.contacts;
    request.bodies = more_.bodies;
    request.knownbook = ss(KnownE->text());
    rememberknownbook();
    request.people = more_.people;
    std::string ignored;
    // Stored only once they read as addresses (OwnerMIClick).
    request.owner = parseowneraddresses(more_.owner, ignored).value_or(std::vector<std::string>{});
    request.lengthlimitgiven = filter_->lengthlimitset();
    // As many scanning threads as the command line takes.
    request.threads = std::max(1u, std::thread::hardware_concurrency());
    runcontacts_ = request.contacts;
    runner_->start(std::move(request));
}

// The run's thread has ended and the window shows everything it told.
void TmainF::runended() {
    RunResult result = runner_->takeresult();
    if (result.outcome != RunOutcome::fatal) showrunresult(std::move(result));
    if (closeafterrun_) {
        closeafterrun_ = false;
        close();
    }
}

void TmainF::showrunresult(RunResult result) {
    // The list showed each address with the first name seen; the run has
    // since chosen the name the messages give it most (its own first), and
    // that is what File > Export found as... writes: the list shows it too.
    if (runcontacts_) {
        results_->flush();
        // Mostly the list holds the run's records in their order: then no
        // map is needed to find each one's name.
        const bool inorder = listedinorder(result.contacts);
        std::unordered_map<std::string_view, const std::string*> names;
        if (!inorder) {
            names.reserve(result.contacts.size());
            for (const Contact& contact : result.contacts) names.emplace(contact.address, &contact.name);
        }
        results_->renamefound([&](std::size_t row, const std::string& address) {
            if (inorder) return foundentry(address, result.contacts[row].name);
            const auto at = names.find(address);
            return at == names.end() ? std::string() : foundentry(address, *at->second);
        });
    }
    if (runcontacts_ && result.outcome == RunOutcome::complete) {
        // The table takes the run's records; while it shows, the export
        // takes them from there, so the window keeps no copy of its own.
        results_->showcontacts(inlistorder(result.contacts));
        keepfoundcontacts({});
    } else {
        keepfoundcontacts(std::move(result.contacts));
    }
    // What reading the messages decided beyond the list (whose archive it
    // was, whom people mode and the filter left out), after the run's own
    // status.
    if (!result.summary.empty() && result.outcome == RunOutcome::complete) {
        std::string text = ss(statustext());
        for (const std::string& line : result.summary) text += (text.empty() ? "" : " ") + line;
        setstatus(text);
    }
}

bool TmainF::runactive() const { return runner_->active(); }

void TmainF::setlockstep(bool on) { runner_->setlockstep(on); }

void TmainF::CancelBClick() { cancelinwindow(*this); }

void TmainF::setbuttons(RunButtons state) { results_->setbuttons(state); }

void TmainF::addhistory(History which, const std::string& path) {
    switch (which) {
        case History::outputselect:
            MYoutputhistory1->additem(path);
            break;
        case History::dbx:
            MYdbxhistory1->additem(path);
            break;
        case History::outputopen:
            MYoutputhistory2->additem(path);
            break;
    }
}

void TmainF::setprogressrange(std::int64_t maximum) { results_->setprogressrange(maximum); }

void TmainF::setprogress(std::int64_t position) { results_->setprogress(position); }

// Reading messages, the found list shows who it is: "Name <address>".
std::string TmainF::foundentry(const std::string& address, const std::string& name) {
    return name.empty() ? address : name + " <" + address + ">";
}

void TmainF::found(const std::string& address, const std::string& name) {
    results_->found(address, foundentry(address, name));
}

void TmainF::excluded(const std::string& entry) { results_->excluded(entry); }

void TmainF::foundmany(std::vector<FoundEntry>& entries) {
    std::vector<ListEntry> rows;
    rows.reserve(entries.size());
    for (FoundEntry& e : entries) {
        if (e.name.empty())
            rows.push_back({std::move(e.address), {}});
        else
            rows.push_back({foundentry(e.address, e.name), std::move(e.address)});
    }
    entries.clear();
    results_->foundmany(std::move(rows));
}

void TmainF::excludedmany(std::vector<std::string>& entries) {
    std::vector<ListEntry> rows;
    rows.reserve(entries.size());
    for (std::string& e : entries) rows.push_back({std::move(e), {}});
    entries.clear();
    results_->excludedmany(std::move(rows));
}

std::string TmainF::currentoutputpath() { return ss(outputE->text()); }

}  // namespace pellacot
