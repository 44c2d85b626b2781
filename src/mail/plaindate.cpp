/*
 * Turns a Date value of one fixed form (an optional weekday, the day, a month name, a four-digit
 * year, hh:mm:ss, a numeric zone, an optional comment) into seconds since 1970 in UTC. It reads
 * left to right with one index that each helper advances only on success. Any other form, or an
 * impossible date, gives nothing, so that GMime decides.
 */
#include "mail/plaindate.hpp"

#include <array>

namespace pellacot::mail {

namespace {

bool isdigit_(char c) { return c >= '0' && c <= '9'; }
bool isblank_(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Exactly n digits at `at`.
bool number(std::string_view s, std::size_t& at, std::size_t n, int& out) {
    // Exactly n digits or failure: a field written with fewer digits is rejected rather than read
    // short.
    if (s.size() - at < n) return false;
    out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!isdigit_(s[at + i])) return false;
        out = out * 10 + (s[at + i] - '0');
    }
    at += n;
    return true;
}

bool literal(std::string_view s, std::size_t& at, char c) {
    if (at >= s.size() || s[at] != c) return false;
    ++at;
    return true;
}

constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> weekdays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysinmonth(int y, int m) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Days from 1970-01-01 to the date (proleptic Gregorian).
std::int64_t daysfromcivil(int y, int m, int d) {
    // Years are counted from March so that a leap day ends its year. For 1970-01-01: y becomes
    // 1969, era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 + 135080 − 719468 gives 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy =
        (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::optional<std::int64_t> readplaindate(std::string_view s) {
    std::size_t at = 0;
    while (at < s.size() && isblank_(s[at])) ++at;
    // An optional weekday, written as the standard writes it.
    if (s.size() - at >= 4 && s[at + 3] == ',') {
        bool known = false;
        for (const std::string_view w : weekdays) known = known || s.substr(at, 3) == w;
        if (!known) return std::nullopt;
        at += 4;
        if (!literal(s, at, ' ')) return std::nullopt;
    }
    int day = 0, year = 0, hour = 0, minute = 0, second = 0, zh = 0, zm = 0;
    // One or two digits of the day.
    if (!number(s, at, 1, day)) return std::nullopt;
    if (at < s.size() && isdigit_(s[at])) day = day * 10 + (s[at++] - '0');
    // At least four bytes must remain, for the month name and the blank after it.
    if (!literal(s, at, ' ') || s.size() - at < 4) return std::nullopt;
    int month = 0;
    for (std::size_t i = 0; i < months.size(); ++i)
        if (s.substr(at, 3) == months[i]) month = static_cast<int>(i) + 1;
    if (month == 0) return std::nullopt;
    at += 3;
    if (!literal(s, at, ' ') || !number(s, at, 4, year) || !literal(s, at, ' ') || !number(s, at, 2, hour) ||
        !literal(s, at, ':') || !number(s, at, 2, minute) || !literal(s, at, ':') ||
        !number(s, at, 2, second) || !literal(s, at, ' '))
        return std::nullopt;
    if (at >= s.size() || (s[at] != '+' && s[at] != '-')) return std::nullopt;
    const bool west = s[at++] == '-';
    if (!number(s, at, 2, zh) || !number(s, at, 2, zm)) return std::nullopt;
    // Then the end, or a comment after a blank (the zone's name, as a rule).
    while (at < s.size() && isblank_(s[at])) ++at;
    // Anything after the zone must be a comment that starts after a blank and ends the value; the
    // next line lets no other parenthesis stand inside it, so "(EDT)" passes and "(a (b))" does
    // not.
    if (at < s.size() && (s[at] != '(' || !isblank_(s[at - 1]) || s.back() != ')')) return std::nullopt;
    if (at < s.size() && s.substr(at).find_first_of("()", 1) != s.size() - at - 1) return std::nullopt;
    // Ranges are checked only once every field is read: the day against its month's length (29
    // February only in leap years), zone hours up to 14, no year before 1970.
    if (year < 1970 || day < 1 || day > daysinmonth(year, month) || hour > 23 || minute > 59 || second > 59 ||
        zh > 14 || zm > 59)
        return std::nullopt;
    // Subtracting the offset gives UTC: -0400 makes an offset of -14400, so 07:36:16 local time
    // becomes 11:36:16.
    const std::int64_t offset = (zh * 3600 + zm * 60) * (west ? -1 : 1);
    return daysfromcivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
}

}  // namespace pellacot::mail
