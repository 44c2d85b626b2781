#include "output/exporttext.hpp"

#include "common/strings.hpp"

#include <chrono>
#include <cstdio>
#include <vector>

namespace pellacot {
namespace {

// The symbol of the Unicode block "Control Pictures" for a C0 control
// (U+2400 + its number) or DEL (U+2421), in UTF-8.
void appendpicture(unsigned char c, std::string& out) {
    out += "\xE2\x90";
    out += static_cast<char>(0x80 + (c == 0x7F ? 0x21 : c));
}

bool isspace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && isspace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isspace(text.back())) text.remove_suffix(1);
    return text;
}

// The name without surrounding white space and one pair of quotes around it
// ('John Doe' and "John Doe" are common in From headers).
std::string_view unwrap(std::string_view name) {
    name = trim(name);
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
        name = trim(name.substr(1, name.size() - 2));
    return name;
}

bool oneof(std::string_view word, std::initializer_list<std::string_view> list) {
    for (const auto item : list)
        if (equalsnocase(word, item)) return true;
    return false;
}

// Lower-case words that begin a family name ("van Beethoven", "de la Cruz").
bool isparticle(std::string_view word) {
    static constexpr std::string_view particles[] = {"van", "von", "der",   "den", "de", "da", "di",
                                                     "du",  "del", "della", "des", "la", "le", "ten",
                                                     "ter", "dos", "das",   "do",  "zu", "af", "av"};
    for (const auto p : particles)
        if (word == p) return true;
    return false;
}

bool isgenerationalsuffix(std::string_view word) {
    return oneof(word, {"jr", "jr.", "sr", "sr."}) || word == "II" || word == "III" || word == "IV";
}

// What follows a single comma in "Acme, Inc." or "Smith, Jr." is no given name.
bool isnotgivenname(std::string_view word) {
    return oneof(word, {"inc", "inc.", "ltd",   "ltd.", "llc",  "llc.",  "gmbh", "ag",  "co",
                        "co.", "corp", "corp.", "plc",  "s.a.", "b.v.",  "jr",   "jr.", "sr",
                        "sr.", "ii",   "iii",   "iv",   "phd",  "ph.d.", "md",   "m.d."});
}

}  // namespace

std::string showcontrols(std::string_view utf8, ControlKeep keep) {
    std::string out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        const bool control = c < 0x20 || c == 0x7F;
        const bool kept = (c == '\t' && keep != ControlKeep::none) ||
                          ((c == '\r' || c == '\n') && keep == ControlKeep::tabbreaks);
        if (control && !kept)
            appendpicture(c, out);
        else
            out += ch;
    }
    return out;
}

bool isaddresslike(std::string_view name) {
    name = unwrap(name);
    const auto at = name.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == name.size()) return false;
    for (const char c : name)
        if (isspace(c)) return false;
    return true;
}

NameParts splitname(std::string_view name) {
    const std::string_view whole = unwrap(name);
    if (whole.empty() || isaddresslike(whole)) return {};

    const auto comma = whole.find(',');
    if (comma != std::string_view::npos) {
        const std::string_view family = trim(whole.substr(0, comma));
        const std::string_view given = trim(whole.substr(comma + 1));
        if (whole.find(',', comma + 1) == std::string_view::npos && !family.empty() && !given.empty() &&
            !isnotgivenname(given))
            return {std::string(given), std::string(family)};
        return {std::string(whole), {}};
    }

    // Start and length of every word, in order.
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < whole.size();) {
        if (isspace(whole[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < whole.size() && !isspace(whole[end])) ++end;
        words.push_back(whole.substr(i, end - i));
        i = end;
    }
    if (words.size() < 2) return {std::string(whole), {}};

    std::size_t first = words.size() - 1;  // the first word of the family name
    if (words.size() >= 3 && isgenerationalsuffix(words.back())) --first;
    while (first > 1 && isparticle(words[first - 1])) --first;

    const std::size_t split = static_cast<std::size_t>(words[first].data() - whole.data());
    return {std::string(trim(whole.substr(0, split))), std::string(whole.substr(split))};
}

bool startslikeformula(std::string_view text) {
    if (text.empty()) return false;
    switch (text.front()) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
            return true;
        default:
            return false;
    }
}

std::string spreadsheettext(std::string_view text) {
    if (!startslikeformula(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 1);
    out += '\'';
    out += text;
    return out;
}

std::string isoutc(std::int64_t seconds) {
    using namespace std::chrono;
    // Whole days and the second of the day, rounding towards the past.
    std::int64_t day = seconds / 86400;
    std::int64_t second = seconds % 86400;
    if (second < 0) {
        second += 86400;
        --day;
    }
    // The calendar repeats itself every 400 years, which are 146097 days:
    // the civil date is taken within one such cycle from 1970 on, where
    // the standard library's calendar holds every year, and the cycles are
    // added to the year. So every second of the type has its date.
    constexpr std::int64_t cycledays = 146097;
    std::int64_t cycles = day / cycledays;
    day %= cycledays;
    if (day < 0) {
        day += cycledays;
        --cycles;
    }
    const year_month_day date{sys_days{days{day}}};
    const std::int64_t year = static_cast<int>(date.year()) + cycles * 400;
    const hh_mm_ss time{std::chrono::seconds{second}};

    char text[64];
    // Four digits for 0000..9999; a sign and at least four digits beyond.
    const long long absyear = year < 0 ? -static_cast<long long>(year) : static_cast<long long>(year);
    int n = (year >= 0 && year <= 9999)
                ? std::snprintf(text, sizeof text, "%04lld", absyear)
                : std::snprintf(text, sizeof text, "%c%04lld", year < 0 ? '-' : '+', absyear);
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

}  // namespace pellacot
