#pragma once
// The found and the excluded list of the Output page: the entries in a
// vector behind a model, shown by a view that only ever looks at the rows
// on screen. A run adds tens of thousands of entries a second; an item
// object per entry and a list that measures every row after each addition
// (a list widget lays out all its rows again whenever rows arrive) made the
// window slower than the scan. Here a batch of entries waits in the model
// and joins the list with one insertion, and the view, rows of one fixed
// height, takes an insertion without going over the rows it has.

#include <QAbstractListModel>
#include <QTableView>

#include <deque>
#include <string>
#include <vector>

namespace pellacot {

// One row: the text shown, and the address it stands for when that is not
// the text itself (a name with its address, in contacts mode).
struct ListEntry {
    std::string shown;
    std::string address;  // empty: the address is the text shown

    const std::string& addressof() const { return address.empty() ? shown : address; }
};

class EntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Entries that wait until publish(), in the order added.
    void append(ListEntry entry) { waiting_.push_back(std::move(entry)); }
    void append(std::vector<ListEntry>&& entries);
    // Puts the waiting entries at the end of the list in one insertion.
    void publish();
    // At once, at a row (a sorted list takes an entry where it belongs).
    void insert(int row, ListEntry entry);
    void remove(int row);
    // Empties the list, waiting entries included.
    void clear();
    // The list becomes these entries (a sort).
    void reset(std::vector<ListEntry> entries);
    // Changes the rows (the text shown, the address) in place: the view
    // hears of one change, not of one per row.
    template <typename Change>
    void changeall(Change&& change) {
        if (rows_.empty()) return;
        for (ListEntry& entry : rows_) change(entry);
        emit dataChanged(index(0, 0), index(count() - 1, 0), {Qt::DisplayRole});
    }

    const std::deque<ListEntry>& entries() const { return rows_; }
    const ListEntry& entry(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    int count() const { return static_cast<int>(rows_.size()); }
    bool waiting() const { return !waiting_.empty(); }

private:
    // A deque: a list of half a million rows grows without moving them.
    std::deque<ListEntry> rows_;
    std::vector<ListEntry> waiting_;
};

// A view that looks and acts as a list box: one column as wide as the
// view, no headers or grid, every row one line of text; Tab leaves it as it
// leaves a list. A row cut at the view's edge ends in an ellipsis.
class EntryListView : public QTableView {
    Q_OBJECT
public:
    EntryListView(EntryListModel* model, QWidget* parent = nullptr);

    EntryListModel* entries() const { return model_; }
    int count() const { return model_->count(); }
    // The row selected, -1 when none.
    int selectedrow() const;

private:
    EntryListModel* model_;
};

}  // namespace pellacot
