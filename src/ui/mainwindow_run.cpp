// The main window's side of a run and of the result lists on the output page.

#include "common/desktop.hpp"
#include "common/paths.hpp"
#include "output/outputfile.hpp"
#include "output/outputkind.hpp"
#include "output/separator.hpp"
#include "ui/mainwindow.hpp"
#include "ui/mycustomhistory.hpp"
#include "ui/qtstrings.hpp"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <climits>
#include <utility>

namespace pellacot {

namespace {

bool sortsbefore(const QString& a, const QString& b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

std::vector<std::string> entriesof(const QListWidget* list) {
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(list->count()));
    for (int i = 0; i < list->count(); ++i) entries.push_back(ss(list->item(i)->text()));
    return entries;
}

}  // namespace

ExcludeFilter TmainF::currentfilter() const {
    ExcludeFilter filter;
    filter.itemson = FilteritemsCB->isChecked();
    filter.items = entriesof(filteritemsLB);
    filter.doubleson = doublesCB->isChecked();
    filter.longeron = longerCB->isChecked();
    filter.longerthan = ss(longerE->text());
    return filter;
}

void TmainF::RunBClick() {
    RunRequest request;
    request.mailboxpath = ss(DBXE->text());
    request.outputpath = ss(outputE->text());
    request.separatorcode = settings.separator;
    request.header = settings.header;
    request.outputfolder = settings.outputfolder;
    request.filter = currentfilter();
    const RunResult result = runinwindow(request, *this);
    if (result.outcome == RunOutcome::fatal) return;  // the window is closing
    if (closeafterrun_) {
        closeafterrun_ = false;
        close();
    }
}

void TmainF::CancelBClick() { cancelinwindow(*this); }

void TmainF::setbuttons(RunButtons state) {
    const bool scanning = state == RunButtons::scanning;
    const bool finished = state == RunButtons::finished;
    RunB->setEnabled(state == RunButtons::ready);
    CancelB->setEnabled(scanning);
    addanywayB->setEnabled(finished);
    ClearoutputB->setEnabled(finished);
    sortB->setEnabled(finished);
    if (scanning) foundsorted_ = false;
    // While the scan runs, new entries wait for the next pump and are added in one go.
    listsbatched_ = scanning;
    if (!scanning) flushlists();
    outputPB->setValue(static_cast<int>(pendingprogress_ >> progressshift_));
}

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

void TmainF::setprogressrange(std::int64_t maximum) {
    // Files past 2 GiB: the bar counts in units of 2^shift bytes.
    progressshift_ = 0;
    while ((maximum >> progressshift_) > INT_MAX) ++progressshift_;
    outputPB->setRange(0, static_cast<int>(maximum >> progressshift_));
}

// Applied to the bar when the window next paints (in pump), not for every block.
void TmainF::setprogress(std::int64_t position) {
    // A file that grew after it was opened reads past the range: hold the bar at its end.
    pendingprogress_ = std::min(position, static_cast<std::int64_t>(outputPB->maximum()) << progressshift_);
    if ((pendingprogress_ >> progressshift_) >= outputPB->maximum()) outputPB->setValue(outputPB->maximum());
}

void TmainF::flushlists() {
    if (!pendingfound_.isEmpty()) foundLB->addItems(std::exchange(pendingfound_, {}));
    if (!pendingexcluded_.isEmpty()) excludedLB->addItems(std::exchange(pendingexcluded_, {}));
}

void TmainF::found(const std::string& address) {
    const QString text = qs(address);
    if (listsbatched_) {
        pendingfound_.append(text);
        return;
    }
    if (!foundsorted_) {
        foundLB->addItem(text);
        return;
    }
    int row = 0;
    while (row < foundLB->count() && !sortsbefore(text, foundLB->item(row)->text())) ++row;
    foundLB->insertItem(row, text);
}

void TmainF::excluded(const std::string& entry) {
    if (listsbatched_)
        pendingexcluded_.append(qs(entry));
    else
        excludedLB->addItem(qs(entry));
}

// Called once per block and before every token: cheap unless ~15 ms have
// passed since the window last handled its events.
void TmainF::pump() {
    if ((++pumpcalls_ & 63) != 0) return;
    if (pumpclock_.isValid() && pumpclock_.elapsed() < 15) return;
    outputPB->setValue(static_cast<int>(pendingprogress_ >> progressshift_));
    flushlists();
    QCoreApplication::processEvents();
    pumpclock_.start();
}

std::string TmainF::currentoutputpath() { return ss(outputE->text()); }

void TmainF::addanywayBClick() {
    const auto separator = decodeseparator(settings.separator, desktop_);
    if (!separator) return;  // the window is closing
    const auto selected = excludedLB->selectedItems();
    if (selected.isEmpty()) {
        desktop_.showfailure("List index out of bounds (-1)");
        return;
    }
    QListWidgetItem* item = selected.first();
    const std::string entry = ss(item->text());
    const std::string path = ss(outputE->text());
    if (!appendaddress(path, entry, *separator)) {
        desktop_.showerror("Error: Unable to add to output-file: " + path);
        return;
    }
    setstatus(entry + " added to output-file " + path);
    found(entry);
    delete excludedLB->takeItem(excludedLB->row(item));
    excludedLB->clearSelection();
}

void TmainF::sortBClick() {
    foundsorted_ = true;
    QStringList texts;
    for (int i = 0; i < foundLB->count(); ++i) texts << foundLB->item(i)->text();
    std::stable_sort(texts.begin(), texts.end(), sortsbefore);
    foundLB->clear();
    foundLB->addItems(texts);
    const std::string path = ss(outputE->text());
    if (!rewritesorted(path, entriesof(foundLB))) {
        desktop_.showfailure("Cannot create file " + path);
        return;
    }
    setstatus("Sorted and output file rewritten");
    sortB->setEnabled(false);
}

void TmainF::ClearoutputBClick() {
    foundLB->clear();
    excludedLB->clear();
    RunB->setEnabled(true);
    addanywayB->setEnabled(false);
    ClearoutputB->setEnabled(false);
    sortB->setEnabled(false);
    pendingprogress_ = 0;
    outputPB->setValue(0);
}

void TmainF::FoundLDblClick() { desktop_.shellopen(ss(outputE->text())); }

void TmainF::outputEChange() {
    const std::string extension = extensionof(ss(outputE->text()));
    if (settings.txt && extension != txtextension)
        setstatus("Warning: txt-file set in options, please use correct extension");
    else if (!settings.txt && extension != csvextension)
        setstatus("Warning: csv-file set in options, please use correct extension");
    else
        Stb1->clear();
}

void TmainF::setoutputpath(const std::string& path) { outputE->setText(qs(path)); }

void TmainF::addtooutputhistories(const std::string& path) {
    MYoutputhistory1->additem(path);
    MYoutputhistory2->additem(path);
}

void TmainF::outputselectBrowseMIClick() {
    FileDialogRequest request;
    request.title = "Select output file...";
    request.initialfolder = settings.outputfolder;
    request.acceptnewname = true;
    const auto chosen = desktop_.openfile(request);
    if (!chosen) return;
    addtooutputhistories(*chosen);
    setoutputpath(*chosen);
}

void TmainF::MYoutputhistory1itemclicked(const std::string& str) {
    addtooutputhistories(str);
    setoutputpath(str);
}

void TmainF::outopenbrowseMIClick() {
    FileDialogRequest request;
    request.title = "Select output file to open...";
    request.initialfolder = settings.outputfolder;
    const auto chosen = desktop_.openfile(request);
    if (!chosen) return;
    addtooutputhistories(*chosen);
    desktop_.shellopen(*chosen);
}

void TmainF::MYoutputhistory2itemclicked(const std::string& str) {
    addtooutputhistories(str);
    desktop_.shellopen(str);
}

}  // namespace pellacot
