#pragma once
// Lists whose entries can be wider than the list (the found list has a fixed
// width and all rows take the first row's size): an entry that is cut shows
// its whole text as a tooltip. Entries that fit show none.

#include <QStyledItemDelegate>

namespace pellacot {

class WholeTextTooltips : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

}  // namespace pellacot
