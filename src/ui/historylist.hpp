#pragma once
// The list behind a recent-items menu: most recent first, stored as one line
// per item in a history file in the program folder, with its two limits
// (number of items, caption length) in two one-line files beside it.
// Everything a menu needs is here; the Qt component only turns the entries
// of each rebuild into menu actions.

#include "common/desktop.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pellacot {

// One menu line pair made by a rebuild: the entry that picks the item and the
// entry that removes it. index is the item's position in the list.
struct HistoryEntry {
    std::size_t index;
    std::string itemcaption;
    std::string removecaption;

    bool operator==(const HistoryEntry&) const = default;
};

class HistoryList {
public:
    static constexpr int defaultmaxhist = 10;
    static constexpr int defaultmaxitemlen = 2000;
    // The ranges the limit dialogs accept. Values read from the limit files
    // are clamped into them too: a negative count or a length beyond what a
    // caption can hold would only break the list.
    static constexpr int maxhistlimit = 100;
    static constexpr int maxitemlenlimit = 10000;

    explicit HistoryList(Desktop& desktop) : desktop_(desktop) {}

    // File names; set them before loadhistory.
    std::string histname = "files.his";
    std::string maxhistname = "max.his";
    std::string maxitemlenname = "maxlen.his";

    // Runs at every rebuild with the entries to show (only the first maxhist
    // items get entries), before the history file is written.
    std::function<void(const std::vector<HistoryEntry>&)> onrebuild;

    int maxhist() const { return maxhist_; }
    int maxitemlen() const { return maxitemlen_; }
    // Both clamp into the dialog ranges.
    void setmaxhist(int value);
    void setmaxitemlen(int value);

    // Fixes the three file paths, reads the limits and the items, rebuilds.
    void loadhistory(const std::string& programfolder);
    bool loaded() const { return loaded_; }

    // Puts text at the top; an item equal to it apart from the case of A..Z
    // (the last such item) is replaced, otherwise the list grows and the item
    // at index maxhist falls off.
    void additem(const std::string& text);
    // Deletes the item at index (ignored when out of range) and rebuilds.
    void removeitem(std::size_t index);
    // The "Remove ALL history" action, with its confirmation.
    void removeall();
    // The two limit dialogs.
    void setmaxhistdialog();
    void setmaxitemlendialog();

    // Recomputes the entries, tells onrebuild, writes the history file.
    void rebuild();

    const std::vector<std::string>& items() const { return items_; }
    // The entries the current list and limits give.
    std::vector<HistoryEntry> entries() const;
    std::string itemcaption(const std::string& item) const;
    std::string removecaption(const std::string& item) const;

    // Full paths; empty until loadhistory.
    const std::string& histpath() const { return histpath_; }
    const std::string& maxhistpath() const { return maxhistpath_; }
    const std::string& maxitemlenpath() const { return maxitemlenpath_; }

private:
    void refresh(bool save);
    int readlimit(const std::string& path, const std::string& name, int fallback, int upper);
    bool writelimit(const std::string& path, int value);
    // Shared by both limit dialogs: the accepted number, or nothing.
    std::optional<int> asklimit(const std::string& title, const std::string& prompt, int current, int upper);

    Desktop& desktop_;
    std::vector<std::string> items_;
    int maxhist_ = defaultmaxhist;
    int maxitemlen_ = defaultmaxitemlen;
    std::string histpath_;
    std::string maxhistpath_;
    std::string maxitemlenpath_;
    bool loaded_ = false;
};

}  // namespace pellacot
