#include "ui/historylist.hpp"

#include "common/paths.hpp"
#include "common/strings.hpp"
#include "common/textfile.hpp"

#include <algorithm>
#include <cstdint>

namespace pellacot {

namespace {

constexpr std::string_view removeprefix = "remove ";

// A folder that already ends in a separator ("/" itself) gets no second one.
std::string fileinfolder(const std::string& folder, const std::string& name) {
    if (!folder.empty() && isseparator(folder.back())) return folder + name;
    return joinpath(folder, name);
}

}  // namespace

void HistoryList::setmaxhist(int value) { maxhist_ = std::clamp(value, 0, maxhistlimit); }

void HistoryList::setmaxitemlen(int value) { maxitemlen_ = std::clamp(value, 0, maxitemlenlimit); }

std::string HistoryList::itemcaption(const std::string& item) const {
    return abbreviate(item, static_cast<std::uint16_t>(maxitemlen_));
}

std::string HistoryList::removecaption(const std::string& item) const {
    // Below 7 there is no room left after "remove "; the entry still has to
    // say what it does, so the text shrinks to "..." (an empty item stays
    // empty) and the caption runs past the limit rather than lose its verb.
    const int budget = std::max(maxitemlen_ - static_cast<int>(removeprefix.size()), 0);
    return std::string(removeprefix) + abbreviate(item, static_cast<std::uint16_t>(budget));
}

std::vector<HistoryEntry> HistoryList::entries() const {
    std::vector<HistoryEntry> out;
    const std::size_t shown = std::min(items_.size(), static_cast<std::size_t>(maxhist_));
    out.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i)
        out.push_back({i, itemcaption(items_[i]), removecaption(items_[i])});
    return out;
}

int HistoryList::readlimit(const std::string& path, const std::string& name, int fallback, int upper) {
    if (pathkind(path) == PathKind::missing) return fallback;
    const auto text = readwholefile(path);
    if (!text) {
        desktop_.showfailure("Cannot open file " + path);
        return fallback;
    }
    const auto lines = splitlines(*text);
    const auto value = lines.empty() ? std::nullopt : parseint32(lines.front());
    if (!value) {
        desktop_.messagebox(BoxKind::warning, Buttons::ok, "Invalid number in " + name);
        return fallback;
    }
    return std::clamp<int>(*value, 0, upper);
}

bool HistoryList::writelimit(const std::string& path, int value) {
    return replacefile(path, joinlines({std::to_string(value)}));
}

void HistoryList::loadhistory(const std::string& programfolder) {
    histpath_ = fileinfolder(programfolder, histname);
    maxhistpath_ = fileinfolder(programfolder, maxhistname);
    maxitemlenpath_ = fileinfolder(programfolder, maxitemlenname);
    loaded_ = true;

    maxhist_ = readlimit(maxhistpath_, maxhistname, defaultmaxhist, maxhistlimit);
    maxitemlen_ = readlimit(maxitemlenpath_, maxitemlenname, defaultmaxitemlen, maxitemlenlimit);

    items_.clear();
    bool readable = true;
    if (pathkind(histpath_) != PathKind::missing) {
        if (const auto text = readwholefile(histpath_)) {
            items_ = splitlines(*text);
        } else {
            // Start empty, but do not overwrite a history we could not read:
            // the next real change will.
            desktop_.showfailure("Cannot open file " + histpath_);
            readable = false;
        }
    }
    refresh(readable);
}

void HistoryList::rebuild() { refresh(true); }

void HistoryList::refresh(bool save) {
    // Before loadhistory there are no file paths and nothing on screen.
    if (!loaded_) return;
    if (onrebuild) onrebuild(entries());
    if (items_.size() > static_cast<std::size_t>(maxhist_)) desktop_.showplain("count > maxhist??");
    if (!save) return;
    // The list in memory stays as it is when the file cannot be written; the
    // next rebuild tries again. The file is replaced as a whole: a full disk
    // leaves the old list whole rather than cut.
    if (!replacefile(histpath_, joinlines(items_))) desktop_.showfailure("Cannot create file " + histpath_);
}

void HistoryList::additem(const std::string& text) {
    std::size_t match = items_.size();
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (equalsnocase(items_[i], text)) match = i;
    if (match < items_.size()) {
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(match));
        items_.insert(items_.begin(), text);
    } else {
        items_.insert(items_.begin(), text);
        if (items_.size() > static_cast<std::size_t>(maxhist_))
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(maxhist_));
    }
    rebuild();
}

void HistoryList::removeitem(std::size_t index) {
    if (index >= items_.size()) return;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    rebuild();
}

void HistoryList::removeall() {
    if (items_.empty()) {
        desktop_.showplain("History is already empty!");
        return;
    }
    if (desktop_.messagebox(BoxKind::warning, Buttons::yesno, "Really want to remove all history items??") !=
        Answer::yes)
        return;
    items_.clear();
    rebuild();
}

std::optional<int> HistoryList::asklimit(const std::string& title, const std::string& prompt, int current,
                                         int upper) {
    const auto input = desktop_.inputbox(title, prompt, std::to_string(current));
    if (!input) return std::nullopt;
    const auto value = parseint32(*input);
    if (!value) {
        desktop_.showerror("Invalid number!!");
        return std::nullopt;
    }
    if (*value < 0 || *value > upper) {
        desktop_.showerror("Number must be between 0 and " + std::to_string(upper));
        return std::nullopt;
    }
    return *value;
}

void HistoryList::setmaxhistdialog() {
    const auto value = asklimit("Set maximum history items",
                                "Give maximum history items (max. " + std::to_string(maxhistlimit) + ")",
                                maxhist_, maxhistlimit);
    if (!value) return;
    // Items beyond the old limit had no entries; they get them now as well.
    const bool hidden = items_.size() > static_cast<std::size_t>(maxhist_);
    maxhist_ = *value;
    const bool trim = items_.size() > static_cast<std::size_t>(maxhist_);
    if (trim) items_.resize(static_cast<std::size_t>(maxhist_));
    if (trim || hidden) rebuild();
    if (!writelimit(maxhistpath_, maxhist_))
        desktop_.showerror("Unable to save max history file " + maxhistpath_ + "!!");
}

void HistoryList::setmaxitemlendialog() {
    const auto value =
        asklimit("Set maximum length of one history item",
                 "Give maximum length of one history item (max. " + std::to_string(maxitemlenlimit) + ")",
                 maxitemlen_, maxitemlenlimit);
    if (!value) return;
    maxitemlen_ = *value;
    rebuild();
    if (!writelimit(maxitemlenpath_, maxitemlen_))
        desktop_.showerror("Unable to save max history file " + maxitemlenpath_ + "!!");
}

}  // namespace pellacot
