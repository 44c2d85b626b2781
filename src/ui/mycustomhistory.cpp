#include "ui/mycustomhistory.hpp"

#include <QAction>
#include <QMenu>

namespace pellacot {

namespace {

QString qs(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

// Captions are paths: an "&" in them is a character, not an access key.
QString literalcaption(const std::string& caption) {
    QString text = qs(caption);
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    return text;
}

// The action leaves its menu at once, but is freed only when control is back
// in the event loop: a rebuild can run inside the action's own triggered().
void discard(QPointer<QAction>& action) {
    if (!action) return;
    for (QObject* object : action->associatedObjects())
        if (auto* widget = qobject_cast<QWidget*>(object)) widget->removeAction(action);
    action->deleteLater();
    action = nullptr;
}

}  // namespace

TMYcustomhistory::TMYcustomhistory(Desktop& desktop, QObject* parent)
    : QObject(parent), desktop_(desktop), list_(desktop) {
    list_.onrebuild = [this](const std::vector<HistoryEntry>& entries) { buildentries(entries); };
}

TMYcustomhistory::~TMYcustomhistory() {
    // The entry actions are our children and go with us; the submenu belongs
    // to the host unless the host is already gone.
    list_.onrebuild = nullptr;
    delete submenu_.data();
}

void TMYcustomhistory::setEnabled(bool enabled) {
    enabled_ = enabled;
    for (const auto& action : itemactions_)
        if (action) action->setEnabled(enabled);
}

void TMYcustomhistory::loadhistory(const std::string& programfolder) {
    host_ = Menuitem;
    list_.histname = histname;
    list_.maxhistname = maxhistname;
    list_.maxitemlenname = maxitemlenname;
    if (host_ && !submenu_) {
        submenu_ = new QMenu(QStringLiteral(">>>"), host_);
        QAction* caption = submenu_->addAction(QStringLiteral("HISTORY MENU:"));
        caption->setEnabled(false);
        submenu_->addSeparator();
        connect(submenu_->addAction(QStringLiteral("Set &max. history items")), &QAction::triggered, this,
                [this] { list_.setmaxhistdialog(); });
        submenu_->addSeparator();
        connect(submenu_->addAction(QStringLiteral("Set ma&x. length per item")), &QAction::triggered, this,
                [this] { list_.setmaxitemlendialog(); });
        submenu_->addSeparator();
        connect(submenu_->addAction(QStringLiteral("Remove ALL history")), &QAction::triggered, this,
                [this] { list_.removeall(); });
        submenu_->addSeparator();
        host_->addMenu(submenu_);
    }
    list_.loadhistory(programfolder);
}

void TMYcustomhistory::additem(const std::string& text) { list_.additem(text); }

void TMYcustomhistory::clearentries() {
    for (auto& action : itemactions_) discard(action);
    for (auto& action : removeactions_) discard(action);
    itemactions_.clear();
    removeactions_.clear();
}

void TMYcustomhistory::buildentries(const std::vector<HistoryEntry>& entries) {
    clearentries();
    if (!host_ || !submenu_) return;
    for (const auto& entry : entries) {
        const std::size_t index = entry.index;

        auto* item = new QAction(literalcaption(entry.itemcaption), this);
        item->setEnabled(enabled_);
        connect(item, &QAction::triggered, this, [this, index] { itemchosen(index); });
        host_->addAction(item);
        itemactions_.emplace_back(item);

        auto* remove = new QAction(literalcaption(entry.removecaption), this);
        connect(remove, &QAction::triggered, this, [this, index] { list_.removeitem(index); });
        submenu_->addAction(remove);
        removeactions_.emplace_back(remove);
    }
}

void TMYcustomhistory::itemchosen(std::size_t index) {
    if (index >= list_.items().size()) return;
    // A copy: additem reorders the list the reference would point into.
    const std::string text = list_.items()[index];
    list_.additem(text);
    if (Onitemclicked)
        Onitemclicked(this, text);
    else
        desktop_.showplain("onitemclicked not assigned yet");
}

}  // namespace pellacot
