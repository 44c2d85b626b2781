#include "filter/filterfile.hpp"

#include "common/paths.hpp"
#include "common/strings.hpp"
#include "common/textfile.hpp"

#include <cstring>

namespace pellacot {

namespace {

std::string_view yesno(bool on) { return on ? "Y" : "N"; }

bool holdslinebreak(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos;
}

}  // namespace

std::string formatfilter(const ExcludeFilter& filter) {
    std::vector<std::string> lines;
    lines.reserve(5 + filter.items.size());
    lines.push_back("dbxfilter=ok");
    lines.push_back("filteritems=" + std::string(yesno(filter.itemson)));
    lines.push_back("doubles=" + std::string(yesno(filter.doubleson)));
    lines.push_back("longer=" + std::string(yesno(filter.longeron)));
    lines.push_back("longerthan=" + filter.longerthan);
    for (std::size_t i = 0; i < filter.items.size(); ++i)
        lines.push_back("item" + std::to_string(i + 1) + "=" + filter.items[i]);
    return joinlines(lines);
}

bool writefilterfile(const std::string& path, const ExcludeFilter& filter) {
    if (holdslinebreak(filter.longerthan)) return false;
    for (const std::string& item : filter.items)
        if (holdslinebreak(item)) return false;
    return replacefile(path, formatfilter(filter));
}

FilterFileText::FilterFileText(std::string_view bytes) {
    if (const auto nul = bytes.find('\0'); nul != bytes.npos) bytes = bytes.substr(0, nul);
    for (const std::string& line : splitlines(bytes)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;  // a line without '=' carries no key
        values_.try_emplace(lowerascii(std::string_view(line).substr(0, eq)), line.substr(eq + 1));
    }
}

std::string FilterFileText::value(std::string_view key) const {
    const auto found = values_.find(lowerascii(key));
    return found == values_.end() ? std::string() : found->second;
}

bool FilterFileText::isfilter() const { return value("dbxfilter") == "ok"; }

std::optional<FilterFileText> readfilterfile(const std::string& path) {
    const auto bytes = readwholefile(path, true);
    if (!bytes) return std::nullopt;
    return FilterFileText(*bytes);
}

ExcludeFilter interpretfilter(const FilterFileText& text) {
    ExcludeFilter filter;
    filter.itemson = text.value("filteritems") != "N";
    filter.doubleson = text.value("doubles") != "N";
    filter.longeron = text.value("longer") == "Y";
    filter.longerthan = text.value("longerthan");
    for (std::size_t n = 1;; ++n) {
        std::string item = text.value("item" + std::to_string(n));
        if (item.empty()) break;
        filter.items.push_back(std::move(item));
    }
    return filter;
}

ExcludeFilter applyfilterfile(const ExcludeFilter& current, const FilterFileText& text) {
    ExcludeFilter loaded = interpretfilter(text);
    if (loaded.longerthan != current.longerthan) loaded.longeron = !loaded.longerthan.empty();
    loaded.items.insert(loaded.items.begin(), current.items.begin(), current.items.end());
    return loaded;
}

std::string filterpath(std::string_view filterfolder, std::string_view name) {
    return joinpath(filterfolder, std::string(name) + std::string(filterextension));
}

}  // namespace pellacot
