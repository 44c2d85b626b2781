#include "output/exporttext.hpp"

#include "common/strings.hpp"

#include <array>
#include <cstdio>
#include <vector>

namespace pellacot {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned bytes keep the C1
// control of the same number, as Windows itself converts them.
constexpr std::array<char32_t, 32> cp1252high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t fromwindows1252(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F) return cp1252high[b - 0x80];
    return b;
}

void appendutf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at the start of text (no
// overlong forms, no surrogates, nothing above U+10FFFF), 0 when there is none.
std::size_t sequencelength(std::string_view text) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b = at(0);
    if (b < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    if (at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!continuation(at(i))) return 0;
    return length;
}

// The code point of a well-formed sequence.
char32_t decode(std::string_view sequence) {
    const auto b = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(sequence[i]));
    };
    switch (sequence.size()) {
        case 1:
            return b(0);
        case 2:
            return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3:
            return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        default:
            return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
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

std::string repairutf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = sequencelength(text);
        if (length == 0) {
            appendutf8(fromwindows1252(static_cast<unsigned char>(text.front())), out);
            text.remove_prefix(1);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return out;
}

std::string showcontrols(std::string_view utf8, ControlKeep keep) {
    std::string out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        const bool control = c < 0x20 || c == 0x7F;
        const bool kept = (c == '\t' && keep != ControlKeep::none) ||
                          ((c == '\r' || c == '\n') && keep == ControlKeep::tabbreaks);
        if (control && !kept)
            appendutf8(c == 0x7F ? char32_t{0x2421} : char32_t{0x2400} + c, out);
        else
            out += ch;
    }
    return out;
}

std::optional<std::string> towindows1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const std::size_t length = sequencelength(utf8);
        if (length == 0) return std::nullopt;  // not UTF-8 at all: nothing sensible to convert
        const char32_t c = decode(utf8.substr(0, length));
        utf8.remove_prefix(length);
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF) || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 ||
            c == 0x9D) {
            out += static_cast<char>(c);
            continue;
        }
        bool found = false;
        for (std::size_t i = 0; i < cp1252high.size() && !found; ++i) {
            if (cp1252high[i] == c) {
                out += static_cast<char>(0x80 + i);
                found = true;
            }
        }
        if (!found) return std::nullopt;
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
    // Whole days and the second of the day, rounding towards the past.
    std::int64_t days = seconds / 86400;
    std::int64_t second = seconds % 86400;
    if (second < 0) {
        second += 86400;
        --days;
    }
    // Days since 1970-01-01 to a civil date in the proleptic Gregorian calendar.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    char text[64];
    // Four digits for 0000..9999; a sign and at least four digits beyond.
    const long long absyear = year < 0 ? -static_cast<long long>(year) : static_cast<long long>(year);
    int n = (year >= 0 && year <= 9999)
                ? std::snprintf(text, sizeof text, "%04lld", absyear)
                : std::snprintf(text, sizeof text, "%c%04lld", year < 0 ? '-' : '+', absyear);
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(month), static_cast<long long>(day),
                  static_cast<long long>(second / 3600), static_cast<long long>(second / 60 % 60),
                  static_cast<long long>(second % 60));
    return text;
}

}  // namespace pellacot
