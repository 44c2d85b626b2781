#include "ui/resultlists.hpp"

#include "common/desktop.hpp"
#include "output/outputfile.hpp"
#include "output/separator.hpp"
#include "ui/contactsmodel.hpp"
#include "ui/contexthelp.hpp"
#include "ui/helpmenu.hpp"
#include "ui/itemtooltips.hpp"
#include "ui/qtstrings.hpp"
#include "ui/windowseparator.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace pellacot {

namespace {

// The label above the found list opens the output file on a double click.
class DoubleClickLabel : public QLabel {
public:
    DoubleClickLabel(const QString& text, QWidget* parent, std::function<void()> ondoubleclick)
        : QLabel(text, parent), ondoubleclick_(std::move(ondoubleclick)) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override { ondoubleclick_(); }

private:
    std::function<void()> ondoubleclick_;
};

bool sortsbefore(const QString& a, const QString& b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

ResultLists::ResultLists(Desktop& desktop, std::function<std::string()> outputpath,
                         std::function<std::string()> separatorcode, QWidget* parent)
    : QWidget(parent),
      desktop_(desktop),
      outputpath_(std::move(outputpath)),
      separatorcode_(std::move(separatorcode)) {
    setObjectName("TabSheet2");
    auto* page = new QGridLayout(this);

    auto* buttons = new QHBoxLayout;
    RunB = named(new QPushButton("&Run", this), "RunB");
    CancelB = named(new QPushButton("&Cancel", this), "CancelB");
    sortB = named(new QPushButton("&Sort", this), "sortB");
    ClearoutputB = named(new QPushButton("Clear &all", this), "ClearoutputB");
    buttons->addWidget(RunB);
    buttons->addWidget(CancelB);
    buttons->addWidget(sortB);
    buttons->addStretch(1);
    buttons->addWidget(ClearoutputB);
    page->addLayout(buttons, 0, 0, 1, 2);
    ModeL = named(new QLabel(this), "ModeL");
    ModeL->setWordWrap(true);
    page->addWidget(ModeL, 1, 0, 1, 2);

    FoundL = named(new DoubleClickLabel("Found (added to output-file)", this, [this] { FoundLDblClick(); }),
                   "FoundL");
    FoundL->setToolTip("Double-click to open the output file");
    found_ = new EntryListModel(this);
    foundLB = named(new EntryListView(found_, this), "foundLB");
    foundLB->setFixedWidth(260);
    foundLB->setAccessibleName("Found (added to output-file)");
    FoundL->setBuddy(foundLB);
    Label2 = named(new QLabel("Excluded", this), "Label2");
    excluded_ = new EntryListModel(this);
    excludedLB = named(new EntryListView(excluded_, this), "excludedLB");
    excludedLB->setAccessibleName("Excluded");
    Label2->setBuddy(excludedLB);
    // An entry cut at the list's edge shows its whole text as a tooltip.
    for (EntryListView* list : {foundLB, excludedLB}) list->setItemDelegate(new WholeTextTooltips(list));
    FoundContacts = named(new QWidget(this), "FoundContacts");
    auto* contactsside = new QVBoxLayout(FoundContacts);
    contactsside->setContentsMargins(0, 0, 0, 0);
    contactsfilterE = named(new QLineEdit(FoundContacts), "contactsfilterE");
    contactsfilterE->setPlaceholderText("Filter by name or address");
    contactsfilterE->setAccessibleName("Filter the found contacts");
    contactsfilterE->setClearButtonEnabled(true);
    foundTV = named(new QTableView(FoundContacts), "foundTV");
    foundTV->setAccessibleName("Found contacts");
    contacts_ = new ContactsModel(this);
    contactsview_ = new ContactsView(contacts_, this);
    foundTV->setModel(contactsview_);
    foundTV->setSortingEnabled(true);
    foundTV->sortByColumn(-1, Qt::AscendingOrder);  // in the order found until a header is clicked
    foundTV->setSelectionBehavior(QAbstractItemView::SelectRows);
    foundTV->setSelectionMode(QAbstractItemView::ExtendedSelection);
    foundTV->verticalHeader()->setVisible(false);
    foundTV->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    foundTV->verticalHeader()->setDefaultSectionSize(foundTV->fontMetrics().height() + 6);
    foundTV->horizontalHeader()->setStretchLastSection(true);
    foundTV->setWordWrap(false);
    foundTV->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copyA = named(new QAction("&Copy", foundTV), "copycontactsA");
    copyA->setShortcut(QKeySequence::Copy);
    copyA->setShortcutContext(Qt::WidgetShortcut);
    auto* removeA = named(new QAction("&Remove selected", foundTV), "removecontactsA");
    removeA->setShortcut(QKeySequence::Delete);
    removeA->setShortcutContext(Qt::WidgetShortcut);
    foundTV->addAction(copyA);
    foundTV->addAction(removeA);
    contactsside->addWidget(contactsfilterE);
    contactsside->addWidget(foundTV, 1);
    FoundContacts->hide();
    // The view copies only its current cell on Ctrl+C by itself: the key goes to the rows' copy.
    foundTV->installEventFilter(this);
    connect(contactsfilterE, &QLineEdit::textChanged, contactsview_, &ContactsView::setnarrowing);
    connect(copyA, &QAction::triggered, this, &ResultLists::copycontacts);
    connect(removeA, &QAction::triggered, this, &ResultLists::removecontacts);

    addanywayB = named(new QPushButton("&Add anyway", this), "addanywayB");
    outputPB = named(new QProgressBar(this), "outputPB");
    outputPB->setAccessibleName("Progress of the run");
    outputPB->setRange(0, 100);
    outputPB->setValue(0);

    page->addWidget(FoundL, 2, 0);
    page->addWidget(foundLB, 3, 0, 2, 1);
    page->addWidget(FoundContacts, 3, 0, 2, 1);
    page->addWidget(Label2, 2, 1);
    page->addWidget(excludedLB, 3, 1);
    page->addWidget(addanywayB, 4, 1, Qt::AlignLeft);
    page->addWidget(outputPB, 5, 0, 1, 2);
    page->setColumnStretch(1, 1);
    page->setRowStretch(3, 1);

    CancelB->setEnabled(false);
    sortB->setEnabled(false);
    ClearoutputB->setEnabled(false);
    addanywayB->setEnabled(false);

    setTabOrder(RunB, CancelB);
    setTabOrder(CancelB, sortB);
    setTabOrder(sortB, ClearoutputB);
    setTabOrder(ClearoutputB, foundLB);
    setTabOrder(foundLB, excludedLB);
    setTabOrder(excludedLB, outputPB);
    setTabOrder(outputPB, addanywayB);

    attachhelp(this, "OutputsheetPM", "&What's this?", this, &ResultLists::Whatsthis10Click);
    attachhelp(addanywayB, "addanywayPM", "&What's this?", this, &ResultLists::Whatsthis1Click);

    connect(RunB, &QPushButton::clicked, this, &ResultLists::runclicked);
    connect(CancelB, &QPushButton::clicked, this, &ResultLists::cancelclicked);
    connect(sortB, &QPushButton::clicked, this, &ResultLists::sortBClick);
    connect(ClearoutputB, &QPushButton::clicked, this, &ResultLists::ClearoutputBClick);
    connect(addanywayB, &QPushButton::clicked, this, &ResultLists::addanywayBClick);
}

void ResultLists::Whatsthis1Click() { desktop_.showplain(contexthelp::addanyway); }
void ResultLists::Whatsthis10Click() { desktop_.showplain(contexthelp::outputpage); }

void ResultLists::setmode(const QString& text) { ModeL->setText(text); }

void ResultLists::showcontacts(std::vector<Contact> contacts) {
    contactsfilterE->clear();
    contacts_->setcontacts(std::move(contacts));
    foundTV->sortByColumn(-1, Qt::AscendingOrder);
    foundTV->resizeColumnToContents(ContactsModel::name);
    foundTV->resizeColumnToContents(ContactsModel::address);
    foundLB->hide();
    FoundContacts->show();
    // The table wants room for its columns: it shares the width with the excluded list.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->setColumnStretch(0, 2);
    FoundL->setBuddy(foundTV);
}

void ResultLists::showlist() {
    if (!FoundContacts->isVisible() && contacts_->rowCount() == 0) return;
    FoundContacts->hide();
    contacts_->setcontacts({});
    foundLB->show();
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->setColumnStretch(0, 0);
    FoundL->setBuddy(foundLB);
}

bool ResultLists::eventFilter(QObject* watched, QEvent* event) {
    if (watched == foundTV && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copycontacts();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool ResultLists::showingcontacts() const { return !FoundContacts->isHidden(); }

std::vector<Contact> ResultLists::showncontacts() const { return contactsview_->shown(); }

void ResultLists::copycontacts() {
    const auto selected = foundTV->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    QApplication::clipboard()->setText(ContactsView::copytext(contactsview_->shown(selected)));
}

void ResultLists::removecontacts() {
    std::vector<int> rows;
    for (const QModelIndex& i : foundTV->selectionModel()->selectedRows())
        rows.push_back(contactsview_->mapToSource(i).row());
    if (rows.empty()) return;
    contacts_->removecontacts(std::move(rows));
    emit status(qs(std::to_string(contacts_->rowCount()) + " contacts left to export"));
}

void ResultLists::setbuttons(RunButtons state) {
    const bool scanning = state == RunButtons::scanning;
    const bool finished = state == RunButtons::finished;
    RunB->setEnabled(state == RunButtons::ready);
    CancelB->setEnabled(scanning);
    addanywayB->setEnabled(finished);
    ClearoutputB->setEnabled(finished);
    sortB->setEnabled(finished);
    if (scanning) {
        foundsorted_ = false;
        showlist();
    }
    // While the scan runs, new entries wait for the next flush and are added in one go.
    batched_ = scanning;
    flush();
}

void ResultLists::setprogressrange(std::int64_t maximum) {
    // Files past 2 GiB: the bar counts in units of 2^shift bytes.
    progressshift_ = 0;
    while ((maximum >> progressshift_) > INT_MAX) ++progressshift_;
    outputPB->setRange(0, static_cast<int>(maximum >> progressshift_));
}

// Applied to the bar at the next flush, not for every block. A file that
// grew after it was opened reads past the range: the bar is held at its end
// (a value past the maximum would be ignored and leave the bar short).
void ResultLists::setprogress(std::int64_t position) {
    pendingprogress_ = std::min(position, static_cast<std::int64_t>(outputPB->maximum()) << progressshift_);
    if ((pendingprogress_ >> progressshift_) >= outputPB->maximum()) showprogress();
}

void ResultLists::showprogress() { outputPB->setValue(static_cast<int>(pendingprogress_ >> progressshift_)); }

// The entries that wait join their lists in one insertion each; the views
// paint only the rows on screen, so this costs the same however long the
// lists have grown.
void ResultLists::flush() {
    found_->publish();
    excluded_->publish();
    showprogress();
}

void ResultLists::renamefound(
    const std::function<std::string(std::size_t row, const std::string& address)>& shownof) {
    flush();
    std::size_t row = 0;
    found_->changeall([&](ListEntry& entry) {
        std::string shown = shownof(row++, entry.addressof());
        if (shown.empty() || shown == entry.shown) return;
        std::string address = entry.addressof();
        if (shown == address) address.clear();
        entry = {std::move(shown), std::move(address)};
    });
}

void ResultLists::found(const std::string& address, const std::string& shown) {
    ListEntry entry{shown.empty() ? address : shown,
                    shown.empty() || shown == address ? std::string() : address};
    if (batched_) {
        found_->append(std::move(entry));
        return;
    }
    if (foundsorted_) {
        insertsorted(std::move(entry));
        return;
    }
    found_->append(std::move(entry));
    found_->publish();
}

void ResultLists::foundmany(std::vector<ListEntry>&& entries) {
    if (batched_ || !foundsorted_) {
        found_->append(std::move(entries));
        if (!batched_) found_->publish();
        return;
    }
    for (ListEntry& entry : entries) insertsorted(std::move(entry));
    entries.clear();
}

void ResultLists::insertsorted(ListEntry entry) {
    const QString shown = qs(entry.shown);
    int row = 0;
    while (row < found_->count() && !sortsbefore(shown, qs(found_->entry(row).shown))) ++row;
    found_->insert(row, std::move(entry));
}

void ResultLists::excluded(const std::string& entry) {
    excluded_->append(ListEntry{entry, {}});
    if (!batched_) excluded_->publish();
}

void ResultLists::excludedmany(std::vector<ListEntry>&& entries) {
    excluded_->append(std::move(entries));
    if (!batched_) excluded_->publish();
}

std::vector<std::string> ResultLists::foundaddresses() const {
    std::vector<std::string> addresses;
    addresses.reserve(found_->entries().size());
    for (const ListEntry& entry : found_->entries()) addresses.push_back(entry.addressof());
    return addresses;
}

int ResultLists::foundcount() const { return found_->count(); }

const std::deque<ListEntry>& ResultLists::foundentries() const { return found_->entries(); }

void ResultLists::addanywayBClick() {
    const auto separator = separatororquit(separatorcode_(), desktop_);
    if (!separator) return;  // the window is closing
    const int row = excludedLB->selectedrow();
    if (row < 0) {
        desktop_.showfailure("List index out of bounds (-1)");
        return;
    }
    const std::string entry = excluded_->entry(row).shown;
    const std::string path = outputpath_();
    if (!appendaddress(path, entry, *separator)) {
        desktop_.showerror("Error: Unable to add to output-file: " + path);
        return;
    }
    emit status(qs(entry + " added to output-file " + path));
    found(entry);
    // The table (and so the export) takes it too; the run left it out, so it knows nothing more of it.
    if (showingcontacts()) contacts_->addcontact(Contact{entry, {}, 1, {}, {}, 0, 0});
    excluded_->remove(row);
    excludedLB->clearSelection();
}

void ResultLists::sortBClick() {
    foundsorted_ = true;
    flush();
    // Compared as the list shows them; equal texts keep their order.
    std::vector<std::pair<QString, std::size_t>> keys;
    keys.reserve(found_->entries().size());
    for (std::size_t i = 0; i < found_->entries().size(); ++i)
        keys.emplace_back(qs(found_->entries()[i].shown), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return sortsbefore(a.first, b.first); });
    std::vector<ListEntry> sorted;
    sorted.reserve(keys.size());
    for (const auto& key : keys) sorted.push_back(found_->entries()[key.second]);
    found_->reset(std::move(sorted));
    const std::string path = outputpath_();
    if (!rewritesorted(path, foundaddresses())) {
        desktop_.showfailure("Cannot create file " + path);
        return;
    }
    emit status("Sorted and output file rewritten");
    sortB->setEnabled(false);
}

void ResultLists::ClearoutputBClick() {
    showlist();
    found_->clear();
    excluded_->clear();
    RunB->setEnabled(true);
    addanywayB->setEnabled(false);
    ClearoutputB->setEnabled(false);
    sortB->setEnabled(false);
    pendingprogress_ = 0;
    outputPB->setValue(0);
    emit cleared();
}

void ResultLists::FoundLDblClick() { desktop_.shellopen(outputpath_()); }

}  // namespace pellacot
