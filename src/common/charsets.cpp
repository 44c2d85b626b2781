#include "common/charsets.hpp"

#include <iconv.h>
#include <algorithm>
#include <cerrno>

namespace pellacot {
namespace {

// Length of the well-formed UTF-8 sequence at the start of text (no
// overlong forms, no surrogates, nothing above U+10FFFF), 0 when there is
// none. iconv's own reading of UTF-8 lets code points above U+10FFFF pass.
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
        if ((at(i) & 0xC0) != 0x80) return 0;
    return length;
}

// A conversion of the system's converter (glibc's iconv).
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (ok()) ::iconv_close(cd_);
    }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of in as it can, appending to out: the count of
    // bytes of in converted (all of them, or up to the first character the
    // conversion has no place for).
    std::size_t convert(std::string_view in, std::string& out) {
        char* from = const_cast<char*>(in.data());
        std::size_t fromleft = in.size();
        char buffer[256];
        while (fromleft > 0) {
            char* to = buffer;
            std::size_t toleft = sizeof buffer;
            const std::size_t done = ::iconv(cd_, &from, &fromleft, &to, &toleft);
            out.append(buffer, static_cast<std::size_t>(to - buffer));
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG) break;
        }
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return in.size() - fromleft;
    }

private:
    iconv_t cd_;
};

// The byte as the code point of the same number (U+0080..U+00FF), in UTF-8.
void appendlatin1(unsigned char b, std::string& out) {
    out += static_cast<char>(0xC0 | (b >> 6));
    out += static_cast<char>(0x80 | (b & 0x3F));
}

// The five bytes Windows-1252 leaves unassigned; Windows itself converts
// each to the C1 control of the same number, and back.
bool isunassigned(unsigned char b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

}  // namespace

void appendutf8(std::string& out, char32_t c) {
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

std::string repairutf8(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(text);
    Converter windows1252("UTF-8", "WINDOWS-1252");
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    while (!text.empty()) {
        const std::size_t length = sequencelength(text);
        if (length > 0) {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        // A byte of no UTF-8 sequence. Without a converter (a system
        // without its conversion modules) it is read as Latin-1, which at
        // least keeps it.
        const auto b = static_cast<unsigned char>(text.front());
        if (isunassigned(b) || !windows1252.ok() || windows1252.convert(text.substr(0, 1), out) != 1)
            appendlatin1(b, out);
        text.remove_prefix(1);
    }
    return out;
}

std::optional<std::string> towindows1252(std::string_view utf8) {
    for (std::string_view rest = utf8; !rest.empty();) {
        const std::size_t length = sequencelength(rest);
        if (length == 0) return std::nullopt;  // not UTF-8 at all: nothing sensible to convert
        // glibc's converter drops the tag characters (U+E0000..U+E007F,
        // F3 A0 80 80..F3 A0 81 BF) without a word; they have no place in
        // Windows-1252 and must not vanish from a name.
        if (length == 4 && rest.substr(0, 2) == "\xF3\xA0" && (rest[2] == '\x80' || rest[2] == '\x81'))
            return std::nullopt;
        rest.remove_prefix(length);
    }
    Converter windows1252("WINDOWS-1252", "UTF-8");
    if (!windows1252.ok()) return std::nullopt;
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        utf8.remove_prefix(windows1252.convert(utf8, out));
        if (utf8.empty()) break;
        // The converter stopped at a character it has no byte for: only the
        // C1 controls of the unassigned bytes go back to them.
        const auto second = utf8.size() >= 2 ? static_cast<unsigned char>(utf8[1]) : 0;
        if (static_cast<unsigned char>(utf8[0]) != 0xC2 || !isunassigned(second)) return std::nullopt;
        out += static_cast<char>(second);
        utf8.remove_prefix(2);
    }
    return out;
}

}  // namespace pellacot
