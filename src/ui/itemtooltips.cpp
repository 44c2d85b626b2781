#include "ui/itemtooltips.hpp"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace pellacot {

bool WholeTextTooltips::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The part of the row that can be seen, against what the whole text needs.
    const QRect visible = option.rect.intersected(view->viewport()->rect());
    if (sizeHint(option, index).width() <= visible.width())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view->viewport(),
                       option.rect);
    return true;
}

}  // namespace pellacot
