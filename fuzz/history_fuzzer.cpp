// History and limit files of arbitrary content: loading must give the file's
// lines as items and limits within their ranges, and what a HistoryList saves
// must load again as the same list, also after additem and removeitem.

#include "fuzzsupport.hpp"
#include "ui/historylist.hpp"
#include "support/scripteddesktop.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace pellacot;
using pellacotfuzz::show;

namespace {

std::string describe(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const auto& item : items) out += show(item) + " ";
    return out + "]";
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += item + "\r\n";
    return out;
}

bool shown(const ScriptedDesktop& desktop, const std::string& text) {
    const auto texts = desktop.texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string firstline(const std::string& text) {
    const auto lines = pellacotfuzz::referencelines(text);
    return lines.empty() ? std::string() : lines.front();
}

bool plaindecimal(const std::string& s) {
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == s.npos;
}

// Bytes no number can hold in any of the accepted notations.
bool surelynotanumber(const std::string& s) {
    return s.empty() || s.find_first_not_of(" +-$xX0123456789abcdefABCDEF") != s.npos;
}

void checklimit(const ScriptedDesktop& desktop, bool exists, const std::string& text, const std::string& name,
                int got, int fallback, int upper) {
    FUZZ_CHECK(got >= 0 && got <= upper, name + " gave the limit " + std::to_string(got));
    const std::string warning = "Invalid number in " + name;
    if (!exists) {
        FUZZ_CHECK(got == fallback, "missing " + name + " gave " + std::to_string(got));
        return;
    }
    const std::string line = firstline(text);
    if (plaindecimal(line)) {
        FUZZ_CHECK(got == std::min(std::stoi(line), upper),
                   name + " holding " + show(line) + " gave " + std::to_string(got));
        FUZZ_CHECK(!shown(desktop, warning), name + " holding " + show(line) + " was called invalid");
    }
    if (surelynotanumber(line)) {
        FUZZ_CHECK(got == fallback, name + " holding " + show(line) + " gave " + std::to_string(got));
        FUZZ_CHECK(shown(desktop, warning), name + " holding " + show(line) + " gave no warning");
    }
}

void checkentries(const HistoryList& history) {
    const auto entries = history.entries();
    const auto& items = history.items();
    FUZZ_CHECK(entries.size() == std::min(items.size(), static_cast<std::size_t>(history.maxhist())),
               "wrong number of entries");
    const std::size_t limit = static_cast<std::size_t>(history.maxitemlen());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        const std::string& item = items[i];
        FUZZ_CHECK(e.index == i, "entry index " + std::to_string(e.index) + " at " + std::to_string(i));
        if (item.size() <= limit) {
            FUZZ_CHECK(e.itemcaption == item, "caption " + show(e.itemcaption) + " of " + show(item));
        } else {
            FUZZ_CHECK(e.itemcaption.size() <= std::max<std::size_t>(limit, 3) &&
                           e.itemcaption.compare(0, 3, "...") == 0 &&
                           item.compare(item.size() - (e.itemcaption.size() - 3), std::string::npos,
                                        e.itemcaption, 3) == 0,
                       "caption " + show(e.itemcaption) + " of " + show(item) + " with limit " +
                           std::to_string(limit));
        }
        FUZZ_CHECK(e.removecaption.compare(0, 7, "remove ") == 0, "remove caption " + show(e.removecaption));
        FUZZ_CHECK(e.removecaption.size() <= std::max<std::size_t>(limit, 10),
                   "remove caption " + show(e.removecaption) + " past the limit " + std::to_string(limit));
    }
}

void expectsame(const HistoryList& a, const HistoryList& b, const std::string& when) {
    FUZZ_CHECK(a.items() == b.items(),
               when + ": saved " + describe(a.items()) + ", loaded " + describe(b.items()));
    FUZZ_CHECK(a.maxhist() == b.maxhist() && a.maxitemlen() == b.maxitemlen(), when + ": limits differ");
}

void placefile(const std::string& path, bool exists, const std::string& text) {
    if (exists)
        FUZZ_CHECK(pellacotfuzz::writefile(path, text), "cannot write " + path);
    else
        ::unlink(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const auto flags = provider.ConsumeIntegral<std::uint8_t>();
    const auto removeat = provider.ConsumeIntegral<std::uint8_t>();
    const std::string maxtext = provider.ConsumeRandomLengthString(16);
    const std::string lentext = provider.ConsumeRandomLengthString(16);
    std::vector<std::string> additions;
    for (int i = 0; i < 3; ++i) {
        std::string text;
        for (const char c : provider.ConsumeRandomLengthString(48))
            if (c != '\r' && c != '\n') text += c;
        additions.push_back(text);
    }
    const std::string content = provider.ConsumeRemainingBytesAsString();

    static const std::string folder = [] {
        const std::string f = pellacotfuzz::scratchfolder() + "/history";
        ::mkdir(f.c_str(), 0700);
        return f;
    }();
    const bool hasmax = flags & 1, haslen = flags & 2, hashist = (flags & 4) == 0;
    placefile(folder + "/max.his", hasmax, maxtext);
    placefile(folder + "/maxlen.his", haslen, lentext);
    placefile(folder + "/files.his", hashist, content);

    ScriptedDesktop desktop;
    HistoryList first(desktop);
    first.loadhistory(folder);
    const std::vector<std::string> lines =
        hashist ? pellacotfuzz::referencelines(content) : std::vector<std::string>{};
    FUZZ_CHECK(first.items() == lines, "loaded " + describe(first.items()) + " from " + show(content));
    checklimit(desktop, hasmax, maxtext, "max.his", first.maxhist(), HistoryList::defaultmaxhist,
               HistoryList::maxhistlimit);
    checklimit(desktop, haslen, lentext, "maxlen.his", first.maxitemlen(), HistoryList::defaultmaxitemlen,
               HistoryList::maxitemlenlimit);
    FUZZ_CHECK(
        shown(desktop, "count > maxhist??") == (lines.size() > static_cast<std::size_t>(first.maxhist())),
        "the overlong-list notice does not match the list");
    FUZZ_CHECK(pellacotfuzz::readfile(first.histpath()) == joined(lines),
               "the history file was not rewritten as the loaded list");
    checkentries(first);

    ScriptedDesktop desktop2;
    HistoryList second(desktop2);
    second.loadhistory(folder);
    expectsame(first, second, "load, save, load");

    // Edits on the reloaded list follow the documented rules and are saved.
    std::vector<std::string> model = second.items();
    for (const std::string& text : additions) {
        std::size_t match = model.size();
        for (std::size_t i = 0; i < model.size(); ++i)
            if (pellacotfuzz::samenocase(model[i], text)) match = i;
        if (match < model.size()) {
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(match));
            model.insert(model.begin(), text);
        } else {
            model.insert(model.begin(), text);
            if (model.size() > static_cast<std::size_t>(second.maxhist()))
                model.erase(model.begin() + second.maxhist());
        }
        second.additem(text);
        FUZZ_CHECK(second.items() == model, "additem " + show(text) + " gave " + describe(second.items()) +
                                                ", expected " + describe(model));
    }
    if (removeat < model.size()) model.erase(model.begin() + removeat);
    second.removeitem(removeat);
    FUZZ_CHECK(second.items() == model, "removeitem gave " + describe(second.items()));
    FUZZ_CHECK(pellacotfuzz::readfile(second.histpath()) == joined(model), "the edited list was not saved");
    checkentries(second);

    ScriptedDesktop desktop3;
    HistoryList third(desktop3);
    third.loadhistory(folder);
    expectsame(second, third, "edit, load");
    return 0;
}
