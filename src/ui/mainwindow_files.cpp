// The main window's start and close, the remembered folders, the output kind,
// the output path and the filter files chosen from the File menu.

#include "common/desktop.hpp"
#include "common/paths.hpp"
#include "filter/filterfile.hpp"
#include "output/outputkind.hpp"
#include "ui/filterpanel.hpp"
#include "ui/mainwindow.hpp"
#include "ui/mycustomhistory.hpp"
#include "ui/qtstrings.hpp"
#include "ui/sepdialog.hpp"
#include "ui/statustext.hpp"

#include <QLineEdit>

namespace pellacot {

void TmainF::FormCreate() {
    for (TMYcustomhistory* history :
         {MYdbxhistory1, MYfilterhistory1, MYfilterhistory2, MYoutputhistory1, MYoutputhistory2})
        history->loadhistory(programfolder_);
    settings = loadsettings(settingspath(programfolder_), programfolder_, defaultoutputfolder_);
    filter_->applydefaults();
    filter_->setfiltername("MyFilter");
    setoutputpath(initialoutputpath(settings.outputfolder, settings.txt));
    runflags.running = false;
    // Contacts mode and the export format, in sections of their own.
    more_ = loadmoresettings(settingspath(programfolder_));
    ContactsMI->setChecked(more_.contacts);
    BodiesMI->setChecked(more_.bodies);
    KnownE->setText(qs(more_.knownbook));
    BodiesMI->setEnabled(more_.contacts);
    PeopleMI->setChecked(more_.people);
    PeopleMI->setEnabled(more_.contacts);
    OwnerMI->setEnabled(more_.contacts);
    showmode();
}

bool TmainF::FormClose() {
    setstatus("Closing program...");
    const std::string path = settingspath(programfolder_);
    if (!savesettings(path, settings)) {
        desktop_.showfailure("Unable to write to " + path);
        return false;
    }
    rememberknownbook();
    return true;
}

namespace {
std::string describefolder(const std::string& lead, const std::string& folder) {
    return lead + (folder.empty() ? std::string("<none specified>") : folder);
}
}  // namespace

void TmainF::DBXfolder1Click() {
    setstatus(describefolder("Actual DBX directory is: ", settings.dbxfolder));
    if (const auto chosen = desktop_.browseforfolder("Search DBX directory", "desktop"))
        settings.dbxfolder = *chosen;
}

void TmainF::Filterfolder1Click() {
    setstatus(describefolder("Actual filter directory is: ", settings.filterfolder));
    if (const auto chosen = desktop_.browseforfolder("Search filter directory", "desktop"))
        settings.filterfolder = *chosen;
}

void TmainF::Outputfolder1Click() {
    setstatus(describefolder("Actual output directory is: ", settings.outputfolder));
    const auto chosen = desktop_.browseforfolder("Search output directory", "desktop");
    if (!chosen) return;
    settings.outputfolder = outputfolderfromchoice(*chosen);
    const std::string outputpath = ss(outputE->text());
    if (outputpathinfolder(outputpath, settings.outputfolder)) return;
    if (desktop_.messagebox(
            BoxKind::confirmation, Buttons::yesno,
            "I try to align the output file path in the input sheet with the chosen folder?") != Answer::yes)
        return;
    setoutputpath(alignoutputpath(settings.outputfolder, outputpath));
    setstatus("Path for output file overwritten in input sheet.");
}

void TmainF::OutputsepMIClick() {
    if (sepF == nullptr) return;
    bool txt = settings.txt;
    bool header = settings.header;
    std::string separator = settings.separator;
    if (!sepF->execute(txt, header, separator))
        return;  // cancelled, or a malformed code has ended the program
    settings.txt = txt;
    settings.header = header;
    settings.separator = separator;
    setoutputpath(changeextension(ss(outputE->text()), outputextension(txt)));
}

// --- output file ------------------------------------------------------------

void TmainF::outputEChange() {
    const std::string extension = extensionof(ss(outputE->text()));
    if (settings.txt && extension != txtextension)
        setstatus("Warning: txt-file set in options, please use correct extension");
    else if (!settings.txt && extension != csvextension)
        setstatus("Warning: csv-file set in options, please use correct extension");
    else
        Stb1->settext({});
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

// --- filter files -----------------------------------------------------------

void TmainF::addtofilterhistories(const std::string& path) {
    MYfilterhistory1->additem(path);
    MYfilterhistory2->additem(path);
}

void TmainF::FilterSelectBrowseMIClick() {
    FileDialogRequest request;
    request.title = "Select filter-file";
    request.initialfolder = settings.filterfolder;
    const auto chosen = desktop_.openfile(request);
    if (!chosen) return;
    if (!filter_->isfilterfile(*chosen)) return;
    addtofilterhistories(*chosen);
    filter_->opendbxfilter(*chosen);
}

void TmainF::FilterSaveBrowseMIClick() {
    FileDialogRequest request;
    request.title = "Select filter-file you want to replace...";
    request.initialfolder = settings.filterfolder;
    request.acceptnewname = true;
    const auto chosen = desktop_.openfile(request);
    if (!chosen) {
        setstatus("Filter not saved");
        return;
    }
    const std::string& path = *chosen;
    if (extensionof(path) != filterextension) {
        if (desktop_.messagebox(BoxKind::warning, Buttons::yesno,
                                "Really want to overwrite this file: " + path + "???") != Answer::yes) {
            setstatus("Filter not saved");
            return;
        }
        filter_->setfiltername("");
        addtofilterhistories(path);
        filter_->filtersave(path);
        return;
    }
    addtofilterhistories(path);
    filter_->setfiltername(basename(path));
    filter_->filtersave(path);
}

void TmainF::MYfilterhistory1itemclicked(const std::string& str) {
    addtofilterhistories(str);
    filter_->opendbxfilter(str);
}

void TmainF::MYfilterhistory2itemclicked(const std::string& str) {
    addtofilterhistories(str);
    filter_->filtersave(str);
}

}  // namespace pellacot
