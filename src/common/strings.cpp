#include "common/strings.hpp"

#include <charconv>
#include <limits>

namespace pellacot {

std::string abbreviate(std::string_view text, std::uint16_t limit) {
    if (text.size() <= limit) return std::string(text);
    if (limit <= 3) return "...";
    return "..." + std::string(text.substr(text.size() - (limit - 3u)));
}

std::size_t lastpos(std::string_view sub, std::string_view text) {
    if (sub.empty()) return 0;
    const auto p = text.rfind(sub);
    return p == std::string_view::npos ? 0 : p + 1;
}

char lowerascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerascii(c);
    return out;
}

bool equalsnocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerascii(a[i]) != lowerascii(b[i])) return false;
    return true;
}

std::optional<long long> parsedecimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int32_t> parseint32(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        if (value > static_cast<long long>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

namespace {

// The length of the UTF-8 sequence at the start of text, 1 for a byte that
// starts none (a stray continuation byte, a cut or overlong sequence).
std::size_t sequencelength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length;
    unsigned char low = 0x80, high = 0xbf;  // allowed range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;   // overlong
        if (lead == 0xed) high = 0x9f;  // surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;   // overlong
        if (lead == 0xf4) high = 0x8f;  // beyond U+10FFFF
    } else {
        return 1;
    }
    if (text.size() < length) return 1;
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xbf)) return 1;
    }
    return length;
}

}  // namespace

std::string cuttext(std::string_view text, std::size_t limit) {
    static constexpr std::string_view ellipsis = "\xe2\x80\xa6";  // U+2026 in UTF-8
    if (limit == 0) return {};
    // The end of the first limit - 1 characters, and whether more follow.
    std::size_t end = 0, count = 0;
    while (end < text.size() && count < limit - 1) {
        end += sequencelength(text.substr(end));
        ++count;
    }
    if (end == text.size()) return std::string(text);
    // Exactly one character left: the text fits whole.
    if (end + sequencelength(text.substr(end)) == text.size()) return std::string(text);
    return std::string(text.substr(0, end)) + std::string(ellipsis);
}

}  // namespace pellacot
