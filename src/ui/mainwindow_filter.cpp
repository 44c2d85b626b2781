// The main window's start and close, the remembered folders, the output kind
// and the exclude filter's controls and files.

#include "common/desktop.hpp"
#include "common/paths.hpp"
#include "filter/filterfile.hpp"
#include "output/outputkind.hpp"
#include "output/separator.hpp"
#include "ui/mainwindow.hpp"
#include "ui/mycustomhistory.hpp"
#include "ui/qtstrings.hpp"
#include "ui/sepdialog.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace pellacot {

void TmainF::FormCreate() {
    for (TMYcustomhistory* history :
         {MYdbxhistory1, MYfilterhistory1, MYfilterhistory2, MYoutputhistory1, MYoutputhistory2})
        history->loadhistory(programfolder_);
    settings = loadsettings(settingspath(programfolder_), programfolder_);
    deffilterBClick();
    setfiltername("MyFilter");
    setoutputpath(initialoutputpath(settings.outputfolder, settings.txt));
    runflags.running = false;
}

bool TmainF::FormClose() {
    setstatus("Closing program...");
    const std::string path = settingspath(programfolder_);
    if (!savesettings(path, settings)) {
        desktop_.showfailure("Unable to write to " + path);
        return false;
    }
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

// --- exclude filter ---------------------------------------------------------

void TmainF::filteritemtoaddEChange() { FilteritemsCB->setChecked(true); }

void TmainF::addfilteritemBClick() {
    filteritemsLB->addItem(filteritemtoaddE->text());
    filteritemtoaddE->clear();
}

void TmainF::RemoveBClick() {
    const auto selected = filteritemsLB->selectedItems();
    if (selected.isEmpty()) return;
    delete filteritemsLB->takeItem(filteritemsLB->row(selected.first()));
    filteritemsLB->clearSelection();
    filteritemsLB->setCurrentRow(-1);
}

void TmainF::longerEChange() { longerCB->setChecked(!longerE->text().isEmpty()); }

void TmainF::setlongertext(const std::string& text) { longerE->setText(qs(text)); }

void TmainF::setfiltername(const std::string& name) { filternameE->setText(qs(name)); }

std::string TmainF::filterfilepath(const std::string& name) const {
    return filterpath(settings.filterfolder, name);
}

void TmainF::deffilterBClick() {
    const ExcludeFilter defaults;
    FilteritemsCB->setChecked(defaults.itemson);
    doublesCB->setChecked(defaults.doubleson);
    longerCB->setChecked(defaults.longeron);
    setlongertext(defaults.longerthan);
    filteritemsLB->clear();
}

void TmainF::filternameEChange() {
    setstatus("Filter will be saved as " + filterfilepath(ss(filternameE->text())));
}

void TmainF::stdfilterBClick() {
    const std::string path = filterfilepath(std::string(standardfiltername));
    if (pathkind(path) == PathKind::file) opendbxfilter(path);
}

void TmainF::FiltersaveBClick() {
    if (settings.filterfolder.empty()) {
        desktop_.showplain("no filter directory???");
        return;
    }
    const std::string path = filterfilepath(ss(filternameE->text()));
    MYfilterhistory1->additem(path);
    if (pathkind(path) != PathKind::missing &&
        desktop_.messagebox(BoxKind::warning, Buttons::yesno, path + " already exists! Overwrite??") !=
            Answer::yes)
        return;
    filtersave(path);
}

void TmainF::FilterSaveStdBClick() {
    setfiltername(std::string(standardfiltername));
    FiltersaveBClick();
}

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
    if (!readvalidfilter(*chosen)) return;
    addtofilterhistories(*chosen);
    opendbxfilter(*chosen);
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
        setfiltername("");
        addtofilterhistories(path);
        filtersave(path);
        return;
    }
    addtofilterhistories(path);
    setfiltername(basename(path));
    filtersave(path);
}

void TmainF::MYfilterhistory1itemclicked(const std::string& str) {
    addtofilterhistories(str);
    opendbxfilter(str);
}

void TmainF::MYfilterhistory2itemclicked(const std::string& str) {
    addtofilterhistories(str);
    filtersave(str);
}

void TmainF::filtersave(const std::string& path) {
    const ExcludeFilter values = currentfilter();
    if (!writefilterfile(path, values)) {
        desktop_.showerror("Error: Unable to save to filter-file: " + path);
        return;
    }
    setstatus("Filter saved as " + path);
}

std::optional<FilterFileText> TmainF::readvalidfilter(const std::string& path) {
    auto file = readfilterfile(path);
    if (!file) {
        desktop_.showfailure("Cannot open file " + path);
        return std::nullopt;
    }
    if (!file->isfilter()) {
        desktop_.showplain("Invalid dbx-filter!");
        return std::nullopt;
    }
    return file;
}

void TmainF::opendbxfilter(const std::string& path) {
    const auto file = readvalidfilter(path);
    if (!file) return;
    setfiltername(extensionof(path) == filterextension ? basename(path) : std::string());
    const ExcludeFilter loaded = applyfilterfile(currentfilter(), *file);
    FilteritemsCB->setChecked(loaded.itemson);
    doublesCB->setChecked(loaded.doubleson);
    // The limit text first: its change handler sets Longer from the text, and
    // the loaded switch, which already follows the same rule, has the last word.
    setlongertext(loaded.longerthan);
    longerCB->setChecked(loaded.longeron);
    filteritemsLB->clear();
    for (const auto& item : loaded.items) filteritemsLB->addItem(qs(item));
}

}  // namespace pellacot
