#include "mail/plainaddresses.hpp"

#include "mail/addressrule.hpp"

#include <array>

namespace pellacot::mail {

namespace {

enum : unsigned char { other, blank, word, addressonly };

// word: a byte of an atom, which names and addresses share (letters,
// digits and the atext signs); a dot may stand in a name (obsolete phrases,
// "Joe Q. Public") and in an address.
constexpr std::array<unsigned char, 256> makeclasses() {
    std::array<unsigned char, 256> classes{};
    for (int c = 'a'; c <= 'z'; ++c) classes[c] = word;
    for (int c = 'A'; c <= 'Z'; ++c) classes[c] = word;
    for (int c = '0'; c <= '9'; ++c) classes[c] = word;
    for (const char c : std::string_view("!#$%&'*+-/=?^_`{|}~."))
        classes[static_cast<unsigned char>(c)] = word;
    classes[' '] = classes['\t'] = classes['\r'] = classes['\n'] = blank;
    classes['@'] = addressonly;
    return classes;
}

constexpr auto classes = makeclasses();

unsigned char classof(char c) { return classes[static_cast<unsigned char>(c)]; }

bool startswithnocase(std::string_view s, std::size_t at, std::string_view prefix) {
    if (s.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if ((s[at + i] | 0x20) != prefix[i]) return false;
    return true;
}

// An address we take as GMime would give it: one '@', atom bytes and dots
// only, valid by our rule, and no encoded domain (GMime shows those decoded).
bool plainaddress(std::string_view a) {
    std::size_t ats = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const unsigned char k = classof(a[i]);
        if (k == addressonly) {
            ++ats;
        } else if (k != word) {
            return false;
        }
        if ((a[i] | 0x20) == 'x' && startswithnocase(a, i, "xn--")) return false;
    }
    return ats == 1 && isvalidaddress(a);
}

}  // namespace

bool readplainaddresses(std::string_view value, std::vector<PlainAddress>& out) {
    out.clear();
    // An encoded word may stand anywhere GMime decodes them.
    if (value.find("=?") != std::string_view::npos) return false;
    const std::size_t n = value.size();
    std::size_t i = 0;
    for (;;) {
        while (i < n && classof(value[i]) == blank) ++i;
        const std::size_t start = i;
        // Words and blanks up to a '<', a ',' or the end.
        bool at = false;
        while (i < n) {
            const unsigned char k = classof(value[i]);
            if (k == other) break;
            at = at || k == addressonly;
            ++i;
        }
        std::size_t end = i;
        while (end > start && classof(value[end - 1]) == blank) --end;
        if (i < n && value[i] == '<') {
            // A name of words (no '@'), then the address in brackets, then
            // blanks up to the next ',' or the end.
            if (at) return false;
            const std::size_t open = ++i;
            while (i < n && classof(value[i]) != other && classof(value[i]) != blank) ++i;
            if (i == n || value[i] != '>') return false;
            const std::string_view address = value.substr(open, i - open);
            if (!plainaddress(address)) return false;
            out.push_back({address, value.substr(start, end - start)});
            ++i;
            while (i < n && classof(value[i]) == blank) ++i;
        } else {
            // A bare address: one word, no name.
            const std::string_view address = value.substr(start, end - start);
            for (const char c : address)
                if (classof(c) == blank) return false;
            if (!plainaddress(address)) return false;
            out.push_back({address, {}});
        }
        if (i == n) return true;
        if (value[i] != ',') return false;
        ++i;
    }
}

}  // namespace pellacot::mail
