#include "ui/entrylist.hpp"

#include "ui/qtstrings.hpp"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <iterator>

namespace pellacot {

int EntryListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

// Without the checks of the general index(): a view asks it for every row it paints.
QModelIndex EntryListModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || column != 0 || row < 0 || row >= count()) return {};
    return createIndex(row, column);
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    if (role != Qt::DisplayRole) return {};
    return qs(entry(index.row()).shown);
}

void EntryListModel::append(std::vector<ListEntry>&& entries) {
    if (waiting_.empty()) {
        waiting_ = std::move(entries);
        return;
    }
    waiting_.insert(waiting_.end(), std::make_move_iterator(entries.begin()),
                    std::make_move_iterator(entries.end()));
    entries.clear();
}

void EntryListModel::publish() {
    if (waiting_.empty()) return;
    const int first = count();
    beginInsertRows({}, first, first + static_cast<int>(waiting_.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(waiting_.begin()),
                 std::make_move_iterator(waiting_.end()));
    waiting_.clear();
    endInsertRows();
}

void EntryListModel::insert(int row, ListEntry entry) {
    beginInsertRows({}, row, row);
    rows_.insert(rows_.begin() + row, std::move(entry));
    endInsertRows();
}

void EntryListModel::remove(int row) {
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

void EntryListModel::clear() {
    beginResetModel();
    rows_ = {};
    waiting_ = {};
    endResetModel();
}

void EntryListModel::reset(std::vector<ListEntry> entries) {
    beginResetModel();
    rows_.assign(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    endResetModel();
}

EntryListView::EntryListView(EntryListModel* model, QWidget* parent) : QTableView(parent), model_(model) {
    setModel(model);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    // Rows of one height: the view needs no row's text to place any row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Wg@");
    verticalHeader()->setDefaultSectionSize(
        style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int EntryListView::selectedrow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

}  // namespace pellacot
