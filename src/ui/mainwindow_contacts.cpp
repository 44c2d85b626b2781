// The main window's contacts mode (reading messages for names) and the
// export of the found list to the files address books import.

#include "common/desktop.hpp"
#include "common/paths.hpp"
#include "engine/checks.hpp"
#include "engine/contactstage.hpp"
#include "output/exportformat.hpp"
#include "ui/mainwindow.hpp"
#include "ui/qtstrings.hpp"
#include "ui/resultlists.hpp"

#include <QAction>
#include <QLineEdit>
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace pellacot {

void TmainF::savemore() {
    const std::string path = settingspath(programfolder_);
    if (!savemoresettings(path, more_)) desktop_.showfailure("Unable to write to " + path);
}

void TmainF::ContactsMIClick() {
    more_.contacts = ContactsMI->isChecked();
    BodiesMI->setEnabled(more_.contacts);
    PeopleMI->setEnabled(more_.contacts);
    OwnerMI->setEnabled(more_.contacts);
    showmode();
    setstatus(more_.contacts ? "Contacts: the next run reads the messages' From, To and Cc lines, with names"
                             : "The next run takes every <address> in the file");
    savemore();
}

void TmainF::BodiesMIClick() {
    more_.bodies = BodiesMI->isChecked();
    savemore();
}

// The address book whose people runs leave out: a file here; a folder of
// cards is typed into the box.
void TmainF::knownbrowseBClick() {
    FileDialogRequest request;
    request.title = "Known address book";
    request.initialfolder = folderpart(ss(KnownE->text()));
    request.filters = {{"Address books (*.vcf *.vcard *.csv *.aliases addressbook)",
                        "*.vcf *.vcard *.csv *.aliases addressbook"},
                       {"All files (*.*)", "*"}};
    const auto chosen = desktop_.openfile(request);
    if (!chosen) return;
    KnownE->setText(qs(*chosen));
}

// The box is written to the settings file when it is used and when the
// window closes, not at every key typed.
void TmainF::rememberknownbook() {
    const std::string book = ss(KnownE->text());
    if (book == more_.knownbook) return;
    more_.knownbook = book;
    savemore();
}

void TmainF::PeopleMIClick() {
    more_.people = PeopleMI->isChecked();
    showmode();
    setstatus(more_.people ? "People: the next run keeps those the owner wrote to and who wrote to the owner"
                           : "Contacts: the next run keeps everyone the messages name");
    savemore();
}

// The owner's addresses, typed: checked by the rule a run checks them by,
// and kept only when every one reads as an address.
void TmainF::OwnerMIClick() {
    const auto typed = desktop_.inputbox("Owner's addresses",
                                         "The archive owner's own addresses, separated by commas "
                                         "(empty: found in the messages):",
                                         more_.owner);
    if (!typed) return;
    std::string error;
    const auto addresses = parseowneraddresses(*typed, error);
    if (!addresses) {
        desktop_.showplain(error + ". The owner's addresses are as they were.");
        return;
    }
    std::string joined;
    for (const std::string& a : *addresses) joined += (joined.empty() ? "" : ", ") + a;
    more_.owner = joined;
    setstatus(joined.empty() ? "Owner: found in the messages by the next run" : "Owner: " + joined);
    savemore();
}

void TmainF::keepfoundcontacts(std::vector<Contact> contacts) {
    lastcontacts_ = std::move(contacts);
    ExportMI->setEnabled(results_->foundcount() > 0);
}

// The found list as contacts, in the order it shows: what the run knew of
// each address, and an address added later (Add anyway) on its own.
std::vector<Contact> TmainF::foundcontacts() const {
    if (results_->showingcontacts()) return results_->showncontacts();
    std::vector<Contact> records = lastcontacts_;
    return inlistorder(records);
}

bool TmainF::listedinorder(const std::vector<Contact>& records) const {
    const auto& entries = results_->foundentries();
    if (entries.size() != records.size()) return false;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (entries[i].addressof() != records[i].address) return false;
    return true;
}

// Each address of the found list once, in its order, with what records
// knows of it (moved out of records), or on its own.
std::vector<Contact> TmainF::inlistorder(std::vector<Contact>& records) const {
    if (listedinorder(records)) return std::move(records);
    constexpr std::size_t none = SIZE_MAX;  // not among the records, or already placed
    std::unordered_map<std::string_view, std::size_t> known;
    known.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) known.emplace(records[i].address, i);
    // First the order (the keys view the records' addresses, which must not move meanwhile).
    std::vector<std::pair<std::size_t, const std::string*>> order;
    order.reserve(static_cast<std::size_t>(results_->foundcount()));
    for (const ListEntry& entry : results_->foundentries()) {
        const std::string& address = entry.addressof();
        const auto at = known.find(address);
        if (at == known.end()) {
            order.emplace_back(none, &address);
            known.emplace(address, none);
        } else if (at->second != none) {
            order.emplace_back(at->second, nullptr);
            at->second = none;  // each address once
        }
    }
    std::vector<Contact> contacts;
    contacts.reserve(order.size());
    for (const auto& [index, address] : order)
        contacts.push_back(index == none ? Contact{*address, {}, 1, {}, {}} : std::move(records[index]));
    return contacts;
}

void TmainF::ExportMIClick() {
    const std::vector<Contact> contacts = foundcontacts();
    if (contacts.empty()) {
        setstatus("Nothing to export: the found list is empty");
        return;
    }
    const auto formats = exportformats();
    FileDialogRequest request;
    request.title = "Export found as...";
    request.initialfolder = settings.outputfolder;
    for (const ExportFormat format : formats)
        request.filters.emplace_back(exportfilter(format), "*" + std::string(exportextension(format)));
    std::size_t preselect = 0;
    if (const auto remembered = parseexportformat(more_.exportformat))
        preselect = static_cast<std::size_t>(std::find(formats.begin(), formats.end(), *remembered) -
                                             formats.begin());
    const auto choice = desktop_.savefile(request, preselect);
    if (!choice) return;
    const ExportFormat format = formats[std::min(choice->filter, formats.size() - 1)];
    std::string path = choice->path;
    if (path.find('.', path.find_last_of('/') + 1) == std::string::npos) path += exportextension(format);

    // The mailbox the list came from is never written over.
    if (const auto refused = exportcontactsto(path, format, contacts, {ss(DBXE->text())})) {
        if (refused->kind == ErrorKind::input)
            desktop_.showplain(refused->message);
        else
            desktop_.showerror(refused->message);
        return;
    }
    setstatus("Exported " + std::to_string(contacts.size()) + " contacts as " +
              std::string(exportlabel(format)) + " to " + path);
    more_.exportformat = std::string(exportformatname(format));
    savemore();
}

}  // namespace pellacot
