#pragma once
// A recent-items menu under a host menu: after the host's own items comes a
// ">>>" submenu with the settings and one remove entry per item, followed by
// one entry per item. The list, its files and its dialogs live in
// HistoryList; this class only keeps the menu in step with it.

#include "common/desktop.hpp"
#include "ui/historylist.hpp"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

namespace pellacot {

class TMYcustomhistory : public QObject {
    Q_OBJECT
public:
    using Tnotifyevent_and_s = std::function<void(TMYcustomhistory* sender, const std::string& str)>;

    explicit TMYcustomhistory(Desktop& desktop, QObject* parent = nullptr);
    ~TMYcustomhistory() override;

    // Set these before loadhistory; the file names are fixed from then on.
    QMenu* Menuitem = nullptr;  // the host menu
    std::string histname = "files.his";
    std::string maxhistname = "max.his";
    std::string maxitemlenname = "maxlen.his";

    // The limits come from their files at loadhistory (10 and 2000 without
    // them) and change through the submenu's dialogs. The setters clamp to
    // 0..100 and 0..10000.
    int maxhist() const { return list_.maxhist(); }
    void setmaxhist(int value) { list_.setmaxhist(value); }
    int maxitemlen() const { return list_.maxitemlen(); }
    void setmaxitemlen(int value) { list_.setmaxitemlen(value); }

    // Whether the item entries can be chosen; applied at once once loaded.
    // The ">>>" submenu and the remove entries stay enabled.
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // Called after a chosen item has been moved to the top.
    Tnotifyevent_and_s Onitemclicked;

    // Builds the ">>>" submenu under the host, reads the files in
    // programfolder and makes the entries. Call once.
    void loadhistory(const std::string& programfolder);
    // Puts text at the top of the history, rebuilds and saves.
    void additem(const std::string& text);

    // Most recent first.
    const std::vector<std::string>& items() const { return list_.items(); }
    HistoryList& list() { return list_; }
    const HistoryList& list() const { return list_; }

private:
    void buildentries(const std::vector<HistoryEntry>& entries);
    void clearentries();
    void itemchosen(std::size_t index);

    Desktop& desktop_;
    HistoryList list_;
    // Menuitem as loadhistory took it; either side may be destroyed first.
    QPointer<QMenu> host_;
    QPointer<QMenu> submenu_;
    bool enabled_ = true;
    // Actions of the last rebuild; children of this object.
    std::vector<QPointer<QAction>> itemactions_;
    std::vector<QPointer<QAction>> removeactions_;
};

}  // namespace pellacot
