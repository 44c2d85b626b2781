#pragma once
// The "What's this?" pop-ups. A right click on a control that has one opens
// it; a right click on a control without one goes on to its container, and
// so on outward, because Qt hands a context menu event that a widget leaves
// alone to its parent. Edit boxes have an editing menu of their own: inside
// a container with a pop-up they pass the click on (passcontextmenu).

#include <QMenu>
#include <QObject>
#include <QString>
#include <QWidget>

namespace pellacot {

// Gives control a pop-up named name with the one item caption, which runs handler.
template <typename Receiver>
QMenu* attachhelp(QWidget* control, const char* name, const char* caption, Receiver* receiver,
                  void (Receiver::*handler)()) {
    auto* menu = new QMenu(control);
    menu->setObjectName(QString::fromLatin1(name));
    QAction* item = menu->addAction(QString::fromLatin1(caption));
    QObject::connect(item, &QAction::triggered, receiver, handler);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(control, &QWidget::customContextMenuRequested, menu,
                     [control, menu](const QPoint& pos) { menu->popup(control->mapToGlobal(pos)); });
    return menu;
}

inline void passcontextmenu(QWidget* edit) { edit->setContextMenuPolicy(Qt::NoContextMenu); }

}  // namespace pellacot
