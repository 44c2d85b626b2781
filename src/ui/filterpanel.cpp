#include "ui/filterpanel.hpp"

#include "common/desktop.hpp"
#include "common/paths.hpp"
#include "ui/contexthelp.hpp"
#include "ui/helpmenu.hpp"
#include "ui/itemtooltips.hpp"
#include "ui/mycustomhistory.hpp"
#include "ui/qtstrings.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace pellacot {

namespace {

template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

FilterPanel::FilterPanel(Desktop& desktop, std::function<std::string()> filterfolder,
                         TMYcustomhistory* selecthistory, QWidget* parent)
    : QGroupBox("Exclude Filter", parent),
      desktop_(desktop),
      filterfolder_(std::move(filterfolder)),
      selecthistory_(selecthistory) {
    setObjectName("ExcludeGB");
    auto* exclude = new QGridLayout(this);

    // Created in tab order: the focus chain follows creation.
    Panel1 = named(new QFrame(this), "Panel1");
    auto* panel1 = new QGridLayout(Panel1);
    panel1->setContentsMargins(0, 0, 0, 0);
    FilteritemsCB = named(new QCheckBox("Specific items", Panel1), "FilteritemsCB");
    filteritemtoaddE = named(new QLineEdit(Panel1), "filteritemtoaddE");
    filteritemtoaddE->setAccessibleName("Specific item to add");
    // Room for an item such as "postmaster@" however small the window gets.
    filteritemtoaddE->setMinimumWidth(filteritemtoaddE->fontMetrics().averageCharWidth() * 14);
    addfilteritemB = named(new QPushButton("Add", Panel1), "addfilteritemB");
    RemoveB = named(new QPushButton("Remove", Panel1), "RemoveB");
    filteritemsLB = named(new QListWidget(Panel1), "filteritemsLB");
    filteritemsLB->setAccessibleName("Specific items");
    filteritemsLB->setItemDelegate(new WholeTextTooltips(filteritemsLB));
    panel1->addWidget(FilteritemsCB, 0, 0);
    panel1->addWidget(filteritemtoaddE, 0, 1);
    panel1->addWidget(addfilteritemB, 0, 2);
    panel1->addWidget(RemoveB, 0, 3);
    panel1->addWidget(filteritemsLB, 1, 0, 1, 4);
    panel1->setColumnStretch(1, 1);
    panel1->setRowStretch(1, 1);

    auto* right = new QVBoxLayout;
    auto* buttonsrow = new QHBoxLayout;
    stdfilterB = named(new QPushButton("Standard", this), "stdfilterB");
    deffilterB = named(new QPushButton("Default", this), "deffilterB");
    buttonsrow->addWidget(stdfilterB);
    buttonsrow->addWidget(deffilterB);
    right->addLayout(buttonsrow);
    doublesCB = named(new QCheckBox("Doubles", this), "doublesCB");
    right->addWidget(doublesCB);
    Panel2 = named(new QFrame(this), "Panel2");
    auto* panel2 = new QVBoxLayout(Panel2);
    panel2->setContentsMargins(0, 0, 0, 0);
    longerCB = named(new QCheckBox("Longer than ... characters", Panel2), "longerCB");
    longerE = named(new QLineEdit(Panel2), "longerE");
    longerE->setFixedWidth(49);
    longerE->setAccessibleName("Length limit in characters");
    panel2->addWidget(longerCB);
    panel2->addWidget(longerE);
    right->addWidget(Panel2);
    FilterSaveStdB = named(new QPushButton("Save as standard", this), "FilterSaveStdB");
    right->addWidget(FilterSaveStdB);
    right->addStretch(1);

    auto* bottom = new QHBoxLayout;
    FilternameL = named(new QLabel("Filter name:", this), "FilternameL");
    filternameE = named(new QLineEdit(this), "filternameE");
    FilternameL->setBuddy(filternameE);
    FiltersaveB = named(new QPushButton("Save", this), "FiltersaveB");
    bottom->addWidget(FilternameL);
    bottom->addWidget(filternameE, 1);
    bottom->addWidget(FiltersaveB);

    // Both frames sit in the "Exclude Filter" group: a screen reader tells them apart by these.
    Panel1->setAccessibleName("Exclude Filter: specific items");
    Panel2->setAccessibleName("Exclude Filter: length limit");
    const std::pair<QWidget*, const char*> tips[] = {
        {FilteritemsCB, "Leaves out every address that contains one of the items in the list"},
        {filteritemtoaddE, "An item to leave out, such as your own address or postmaster@"},
        {addfilteritemB, "Adds the item typed beside to the list"},
        {RemoveB, "Removes the selected item from the list"},
        {filteritemsLB, "The items: an address that contains one of them is excluded"},
        {stdfilterB, "Loads your standard filter"},
        {deffilterB, "Loads the filter the program starts with"},
        {doublesCB, "Writes each address only once"},
        {longerCB, "Leaves out addresses longer than the limit below"},
        {longerE, "The length limit, in characters"},
        {FilterSaveStdB, "Saves these settings as your standard filter"},
        {filternameE, "The name under which Save stores the filter"},
        {FiltersaveB, "Saves the filter under the name beside"},
    };
    for (const auto& [widget, tip] : tips) widget->setToolTip(QString::fromUtf8(tip));

    exclude->addWidget(Panel1, 0, 0);
    exclude->addLayout(right, 0, 1);
    exclude->addLayout(bottom, 1, 0, 1, 2);
    exclude->setColumnStretch(0, 1);
    exclude->setRowStretch(0, 1);

    attachhelp(this, "excludegbPM", "&What's this?", this, &FilterPanel::whatsthis3Click);
    attachhelp(Panel1, "FilteritemsgbPM", "&What's this?", this, &FilterPanel::Whatsthis4Click);
    attachhelp(stdfilterB, "stdbPM", "&What's this?", this, &FilterPanel::Whatsthis5Click);
    attachhelp(deffilterB, "DefbPM", "&What's this?", this, &FilterPanel::Whatsthis6Click);
    attachhelp(FilterSaveStdB, "savestdPM", "&What's this", this, &FilterPanel::Whatsthis7Click);
    attachhelp(FiltersaveB, "savePM", "&What's this?", this, &FilterPanel::Whatsthis8Click);
    attachhelp(filternameE, "filternamePM", "&What's this?", this, &FilterPanel::Whatsthis9Click);
    passcontextmenu(filteritemtoaddE);
    passcontextmenu(longerE);

    connect(filteritemtoaddE, &QLineEdit::textChanged, this, &FilterPanel::filteritemtoaddEChange);
    connect(addfilteritemB, &QPushButton::clicked, this, &FilterPanel::addfilteritemBClick);
    connect(RemoveB, &QPushButton::clicked, this, &FilterPanel::RemoveBClick);
    connect(longerE, &QLineEdit::textChanged, this, &FilterPanel::longerEChange);
    connect(longerE, &QLineEdit::textEdited, this, [this] { longerset_ = true; });
    connect(longerCB, &QCheckBox::clicked, this, [this] { longerset_ = true; });
    connect(deffilterB, &QPushButton::clicked, this, &FilterPanel::deffilterBClick);
    connect(stdfilterB, &QPushButton::clicked, this, &FilterPanel::stdfilterBClick);
    connect(FiltersaveB, &QPushButton::clicked, this, &FilterPanel::FiltersaveBClick);
    connect(FilterSaveStdB, &QPushButton::clicked, this, &FilterPanel::FilterSaveStdBClick);
    connect(filternameE, &QLineEdit::textChanged, this, &FilterPanel::filternameEChange);
}

QList<QWidget*> FilterPanel::taborder() const {
    return {FilteritemsCB,  filteritemtoaddE, addfilteritemB, RemoveB,  filteritemsLB,
            stdfilterB,     deffilterB,       doublesCB,      longerCB, longerE,
            FilterSaveStdB, filternameE,      FiltersaveB};
}

ExcludeFilter FilterPanel::currentfilter() const {
    ExcludeFilter filter;
    filter.itemson = FilteritemsCB->isChecked();
    for (int i = 0; i < filteritemsLB->count(); ++i)
        filter.items.push_back(ss(filteritemsLB->item(i)->text()));
    filter.doubleson = doublesCB->isChecked();
    filter.longeron = longerCB->isChecked();
    filter.longerthan = ss(longerE->text());
    return filter;
}

void FilterPanel::whatsthis3Click() { desktop_.showplain(contexthelp::excludegroup); }
void FilterPanel::Whatsthis4Click() { desktop_.showplain(contexthelp::filteritems); }
void FilterPanel::Whatsthis5Click() { desktop_.showplain(contexthelp::standardbutton); }
void FilterPanel::Whatsthis6Click() { desktop_.showplain(contexthelp::defaultbutton); }
void FilterPanel::Whatsthis7Click() { desktop_.showplain(contexthelp::savestandardbutton); }
void FilterPanel::Whatsthis8Click() { desktop_.showplain(contexthelp::savebutton); }
void FilterPanel::Whatsthis9Click() { desktop_.showplain(contexthelp::filtername); }

void FilterPanel::filteritemtoaddEChange() { FilteritemsCB->setChecked(true); }

void FilterPanel::addfilteritemBClick() {
    filteritemsLB->addItem(filteritemtoaddE->text());
    filteritemtoaddE->clear();
}

void FilterPanel::RemoveBClick() {
    const auto selected = filteritemsLB->selectedItems();
    if (selected.isEmpty()) return;
    delete filteritemsLB->takeItem(filteritemsLB->row(selected.first()));
    filteritemsLB->clearSelection();
    filteritemsLB->setCurrentRow(-1);
}

void FilterPanel::longerEChange() { longerCB->setChecked(!longerE->text().isEmpty()); }

void FilterPanel::setlongertext(const std::string& text) { longerE->setText(qs(text)); }

void FilterPanel::setfiltername(const std::string& name) { filternameE->setText(qs(name)); }

std::string FilterPanel::filterfilepath(const std::string& name) const {
    return filterpath(filterfolder_(), name);
}

void FilterPanel::applydefaults() {
    const ExcludeFilter defaults;
    FilteritemsCB->setChecked(defaults.itemson);
    doublesCB->setChecked(defaults.doubleson);
    longerCB->setChecked(defaults.longeron);
    setlongertext(defaults.longerthan);
    longerset_ = false;
    filteritemsLB->clear();
}

void FilterPanel::deffilterBClick() { applydefaults(); }

void FilterPanel::filternameEChange() {
    emit status(qs("Filter will be saved as " + filterfilepath(ss(filternameE->text()))));
}

void FilterPanel::stdfilterBClick() {
    const std::string path = filterfilepath(std::string(standardfiltername));
    if (pathkind(path) == PathKind::file) opendbxfilter(path);
}

void FilterPanel::FiltersaveBClick() {
    if (filterfolder_().empty()) {
        desktop_.showplain("no filter directory???");
        return;
    }
    const std::string path = filterfilepath(ss(filternameE->text()));
    selecthistory_->additem(path);
    if (pathkind(path) != PathKind::missing &&
        desktop_.messagebox(BoxKind::warning, Buttons::yesno, path + " already exists! Overwrite??") !=
            Answer::yes)
        return;
    filtersave(path);
}

void FilterPanel::FilterSaveStdBClick() {
    setfiltername(std::string(standardfiltername));
    FiltersaveBClick();
}

void FilterPanel::filtersave(const std::string& path) {
    if (!writefilterfile(path, currentfilter())) {
        desktop_.showerror("Error: Unable to save to filter-file: " + path);
        return;
    }
    emit status(qs("Filter saved as " + path));
}

std::optional<FilterFileText> FilterPanel::readvalidfilter(const std::string& path) {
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

bool FilterPanel::isfilterfile(const std::string& path) { return readvalidfilter(path).has_value(); }

void FilterPanel::opendbxfilter(const std::string& path) {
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
    longerset_ = true;
    filteritemsLB->clear();
    for (const auto& item : loaded.items) filteritemsLB->addItem(qs(item));
}

}  // namespace pellacot
