// Separator codes from a hand-edited settings file: any code is either
// decoded or refused with the settings file's error message, decoding follows the documented
// number rules, and encoding and decoding undo each other.

#include "fuzzsupport.hpp"
#include "output/separator.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

using namespace pellacot;
using pellacotfuzz::show;

namespace {

// One number of a code: spaces, an optional sign, decimal digits or
// hexadecimal ones after "$", "x", "X", "0x" or "0X", nothing after; the value
// must fit a signed 32-bit integer. The character is its low 8 bits.
std::optional<char> referencecharacter(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    if (s.substr(i, 2) == "0x" || s.substr(i, 2) == "0X") {
        base = 16;
        i += 2;
    } else if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        i += 1;
    }
    if (i == s.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < s.size(); ++i) {
        int digit = -1;
        const char c = s[i];
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
        if (value > (std::int64_t(1) << 32)) return std::nullopt;  // far out of range already
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<char>(static_cast<std::uint32_t>(value) & 0xFF);
}

std::optional<std::string> referenceparse(std::string_view code) {
    if (code.empty()) return std::string();
    if (code.size() > 7) return std::nullopt;
    const auto amp = code.find('&');
    if (amp == code.npos || amp == 0) {
        const auto c = referencecharacter(code);
        if (!c) return std::nullopt;
        return std::string(1, *c);
    }
    const auto a = referencecharacter(code.substr(0, amp));
    const auto b = referencecharacter(code.substr(amp + 1));
    if (!a || !b) return std::nullopt;
    return std::string{*a, *b};
}

std::string describe(const std::optional<std::string>& s) { return s ? show(*s) : std::string("malformed"); }

void checkencoding(const std::string& separator) {
    const std::string code = encodeseparator(separator);
    FUZZ_CHECK(code.size() <= 7, "code " + show(code) + " too long");
    const auto back = parseseparator(code);
    FUZZ_CHECK(back && *back == separator.substr(0, 2),
               "separator " + show(separator) + " encodes as " + show(code) + ", decoded " + describe(back));
}

// Every separator of 0 to 2 bytes, once per process.
bool checkallseparators() {
    checkencoding("");
    for (int a = 0; a < 256; ++a) {
        checkencoding(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) checkencoding(std::string{static_cast<char>(a), static_cast<char>(b)});
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool allchecked = checkallseparators();
    (void)allchecked;

    const std::string code(reinterpret_cast<const char*>(data), size);
    const auto parsed = parseseparator(code);
    const auto want = referenceparse(code);
    FUZZ_CHECK(parsed == want, "code " + show(code) + " parses as " + describe(parsed) + ", the rules give " +
                                   describe(want));

    const DecodedSeparator decoded = decodeseparator(code);
    FUZZ_CHECK(decoded.ok() == parsed.has_value() && (!parsed || decoded.separator == *parsed),
               "decodeseparator and parseseparator differ on " + show(code));
    if (parsed) {
        FUZZ_CHECK(decoded.error.empty(), "a valid code " + show(code) + " alarmed");
        FUZZ_CHECK(parsed->size() <= 2, "separator longer than two bytes");
        const std::string again = encodeseparator(*parsed);
        FUZZ_CHECK(parseseparator(again) == parsed,
                   "code " + show(code) + " re-encoded as " + show(again) + " decodes differently");
    } else {
        FUZZ_CHECK(decoded.error == messedupinimessage && decoded.separator.empty(),
                   "a malformed code " + show(code) + " gave no error with the message");
    }
    if (size > 0) checkencoding(code);
    return 0;
}
