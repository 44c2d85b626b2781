// The main window's side of a run: the request from its controls, and what
// the run tells the window, passed on to the status bar, the histories and
// the Output page.

#include "engine/contactstage.hpp"
#include "ui/filterpanel.hpp"
#include "ui/mainwindow.hpp"
#include "ui/mycustomhistory.hpp"
#include "ui/qtstrings.hpp"
#include "ui/resultlists.hpp"

#include <QCoreApplication>
#include <QLineEdit>

#include <unordered_map>

namespace pellacot {

void TmainF::RunBClick() {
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
    RunResult result = runinwindow(request, *this);
    if (result.outcome == RunOutcome::fatal) return;  // the window is closing
    // The list showed each address with the first name seen; the run has
    // since chosen the name the messages give it most (its own first), and
    // that is what File > Export found as... writes: the list shows it too.
    if (request.contacts) {
        std::unordered_map<std::string, std::string> shown;
        shown.reserve(result.contacts.size());
        for (const Contact& contact : result.contacts)
            shown.emplace(contact.address, foundentry(contact.address, contact.name));
        results_->renamefound(shown);
    }
    keepfoundcontacts(std::move(result.contacts));
    if (request.contacts && result.outcome == RunOutcome::complete) results_->showcontacts(foundcontacts());
    // What reading the messages decided beyond the list (whose archive it
    // was, whom people mode and the filter left out), after the run's own
    // status.
    if (!result.summary.empty() && result.outcome == RunOutcome::complete) {
        std::string text = ss(statustext());
        for (const std::string& line : result.summary) text += (text.empty() ? "" : " ") + line;
        setstatus(text);
    }
    if (closeafterrun_) {
        closeafterrun_ = false;
        close();
    }
}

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

// Called once per block and before every token: cheap unless ~15 ms have
// passed since the window last handled its events.
void TmainF::pump() {
    if ((++pumpcalls_ & 63) != 0) return;
    if (pumpclock_.isValid() && pumpclock_.elapsed() < 15) return;
    results_->flush();
    QCoreApplication::processEvents();
    pumpclock_.start();
}

std::string TmainF::currentoutputpath() { return ss(outputE->text()); }

}  // namespace pellacot
