/*
 * Maps the --sort names to orders, sorts contacts with one stable comparator per order, and keeps
 * only the contacts a ContactLimits admits. It also turns a written day into UTC seconds, checking
 * the day exists and counting days through a civil-calendar formula.
 */
#include "engine/contactorder.hpp"

#include <algorithm>

namespace pellacot {

namespace {

struct OrderName {
    std::string_view name;
    ContactOrder order;
};

// appearance has no name here, so parsecontactorder never returns it; it is only reached as a
// default.
constexpr OrderName ordernames[] = {{"count", ContactOrder::count},
                                    {"recent", ContactOrder::recent},
                                    {"name", ContactOrder::name},
                                    {"address", ContactOrder::address}};

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Names compared as a reader would look them up: letter case aside (for
// ASCII letters; other letters by their bytes, which keeps each script's
// letters together in their code order).
int comparenames(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(fold(a[i]));
        const auto y = static_cast<unsigned char>(fold(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // On an equal prefix the shorter name sorts first: "Ann" before "anna".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// An undated contact gets the smallest value, so the descending comparisons below put it last.
std::int64_t lastof(const Contact& c) { return c.last.value_or(INT64_MIN); }

bool digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view s) {
    int n = 0;
    // Callers pass only checked digits of at most four characters, so this cannot overflow int.
    for (const char c : s) n = n * 10 + (c - '0');
    return n;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t daysfromcivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March so the leap day falls at its end. Worked through for
    // 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 = 0.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

const std::vector<std::string>& contactordernames() {
    // Built once, on the first call, from ordernames, so the listed names cannot drift from the
    // parsed ones.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const OrderName& o : ordernames) all.emplace_back(o.name);
        return all;
    }();
    return names;
}

std::optional<ContactOrder> parsecontactorder(std::string_view name) {
    for (const OrderName& o : ordernames)
        if (o.name == name) return o.order;
    return std::nullopt;
}

void sortcontacts(std::vector<Contact>& contacts, ContactOrder order) {
    const auto by = [&](auto less) { std::stable_sort(contacts.begin(), contacts.end(), less); };
    switch (order) {
        case ContactOrder::appearance:
            return;
        case ContactOrder::count:
            return by([](const Contact& a, const Contact& b) {
                if (a.messages != b.messages) return a.messages > b.messages;
                // Ties on both keys return false, and stable_sort then keeps first-found order.
                return lastof(a) > lastof(b);
            });
        case ContactOrder::recent:
            return by([](const Contact& a, const Contact& b) {
                if (lastof(a) != lastof(b)) return lastof(a) > lastof(b);
                return a.messages > b.messages;
            });
        case ContactOrder::name:
            return by([](const Contact& a, const Contact& b) {
                // Exactly one name is empty: a comes first only when b is the unnamed one.
                if (a.name.empty() != b.name.empty()) return b.name.empty();
                if (const int c = comparenames(a.name, b.name); c != 0) return c < 0;
                return a.address < b.address;
            });
        case ContactOrder::address:
            return by([](const Contact& a, const Contact& b) { return a.address < b.address; });
    }
}

bool ContactLimits::admits(const Contact& c) const {
    if (c.messages < minmessages) return false;
    // A contact without a last date fails any after limit.
    if (after && (!c.last || *c.last < *after)) return false;
    if (before && (!c.first || *c.first >= *before)) return false;
    return true;
}

std::optional<std::int64_t> parseday(std::string_view text) {
    std::string_view year = text.substr(0, 4);
    std::string_view month = "01", day = "01";
    // substr(0, 4) above clamps on shorter text, so checking the length only here is still sound.
    if (text.size() != 4 && text.size() != 7 && text.size() != 10) return std::nullopt;
    if (text.size() >= 7) {
        if (text[4] != '-') return std::nullopt;
        month = text.substr(5, 2);
    }
    if (text.size() == 10) {
        if (text[7] != '-') return std::nullopt;
        day = text.substr(8, 2);
    }
    if (!digits(year) || !digits(month) || !digits(day)) return std::nullopt;
    const int y = number(year), m = number(month), d = number(day);
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1) return std::nullopt;
    // February gets 29 only in leap years: 2024-02-29 passes, while 2023-02-29 is refused.
    if (d > days[m - 1] + (m == 2 && leap(y) ? 1 : 0)) return std::nullopt;
    // For example, 1970-01-02 gives day 1, so 86400.
    return daysfromcivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) * 86400;
}

}  // namespace pellacot
