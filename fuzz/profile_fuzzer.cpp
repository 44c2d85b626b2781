// The settings file reader and writer on arbitrary files: reads must follow
// the ini layout, a value the writer accepts must read back as written, and a
// write must leave every other key reading as before.

#include "fuzzsupport.hpp"
#include "settings/profile.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace pellacot;
using pellacotfuzz::samenocase;
using pellacotfuzz::show;

namespace {

// No value read from a file can hold a line break, so this fallback is never
// mistaken for one.
const std::string fallback = "\n(missing)";

bool isblank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isblank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isblank(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<std::string_view> sectionname(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const auto close = line.find(']');
    if (close == line.npos) return std::nullopt;
    return trim(line.substr(1, close - 1));
}

// The layout as the profile functions document it.
std::string referenceread(const std::string& text, std::string_view section, std::string_view key) {
    bool inside = false;
    for (const std::string& line : pellacotfuzz::referencelines(text)) {
        if (const auto name = sectionname(line)) {
            if (inside) break;
            inside = samenocase(*name, section);
            continue;
        }
        if (!inside) continue;
        const auto eq = line.find('=');
        if (eq == line.npos) continue;
        if (!samenocase(trim(std::string_view(line).substr(0, eq)), key)) continue;
        std::string_view value = std::string_view(line).substr(eq + 1);
        value = trim(value.substr(0, value.find('\0')));  // a byte 0 ends the value
        if (value.size() >= 2 && value.front() == value.back() &&
            (value.front() == '"' || value.front() == '\''))
            value = value.substr(1, value.size() - 2);
        return std::string(value.substr(0, 2047));
    }
    return fallback;
}

bool holdsbreak(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos; }

// The value as written: it ends at a byte 0, and only a line break in what
// remains keeps it from being stored.
std::string_view uptonul(std::string_view s) { return s.substr(0, s.find('\0')); }
bool holdslinebreak(std::string_view s) { return s.find_first_of("\r\n") != s.npos; }

bool storablename(std::string_view name) { return !name.empty() && trim(name) == name && !holdsbreak(name); }

struct Pair {
    std::string section;
    std::string key;
};

// Every section with every key line under it, as far as the layout goes.
std::vector<Pair> pairsin(const std::string& text) {
    std::vector<Pair> pairs;
    std::optional<std::string> section;
    for (const std::string& line : pellacotfuzz::referencelines(text)) {
        if (pairs.size() >= 64) break;
        if (const auto name = sectionname(line)) {
            section = std::string(*name);
            pairs.push_back({*section, "no such key"});
            continue;
        }
        const auto eq = line.find('=');
        if (section && eq != line.npos)
            pairs.push_back({*section, std::string(trim(std::string_view(line).substr(0, eq)))});
    }
    return pairs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const auto choice = provider.ConsumeIntegral<std::uint16_t>();
    std::string section = provider.ConsumeRandomLengthString(24);
    std::string key = provider.ConsumeRandomLengthString(24);
    const std::string value = provider.ConsumeRandomLengthString(2200);
    const std::string content = provider.ConsumeRemainingBytesAsString();

    std::vector<Pair> pairs = pairsin(content);
    // Mostly write to a section and key the file already has, in another case.
    if (!pairs.empty() && (choice & 3) != 0) {
        const Pair& picked = pairs[(choice >> 2) % pairs.size()];
        section = picked.section;
        if ((choice & 3) != 1) key = picked.key;
        if (choice & 0x8000)
            for (char& c : section) c = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
    }
    pairs.push_back({section, key});

    const std::string path = pellacotfuzz::scratchfolder() + "/pellacot.ini";
    FUZZ_CHECK(pellacotfuzz::writefile(path, content), "cannot write the scratch file");

    std::vector<std::string> before;
    for (const auto& p : pairs) {
        before.push_back(readprofilestring(path, p.section, p.key, fallback));
        const std::string want = referenceread(content, p.section, p.key);
        FUZZ_CHECK(before.back() == want, "[" + show(p.section) + "] " + show(p.key) + " reads " +
                                              show(before.back()) + ", the layout gives " + show(want));
    }

    const bool storable = storablename(section) && section.find(']') == section.npos && storablename(key) &&
                          key.find('=') == key.npos && key.front() != '[' && !holdslinebreak(uptonul(value));
    const bool written = writeprofilestring(path, section, key, value);
    const std::string after = pellacotfuzz::readfile(path);
    const std::string what = "writing [" + show(section) + "] " + show(key) + " = " + show(value);
    FUZZ_CHECK(written == storable, what + (written ? " succeeded" : " failed"));
    if (!written) {
        FUZZ_CHECK(after == content, what + " was refused but changed the file");
        return 0;
    }

    const std::string readback = readprofilestring(path, section, key, fallback);
    FUZZ_CHECK(readback == uptonul(value).substr(0, maxprofilevalue), what + " reads back " + show(readback));
    FUZZ_CHECK(after.size() >= 2 && after.compare(after.size() - 2, 2, "\r\n") == 0,
               what + " left a file not ended by CR LF");
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
        const auto& p = pairs[i];
        if (samenocase(trim(p.section), section) && samenocase(p.key, key)) continue;
        const std::string now = readprofilestring(path, p.section, p.key, fallback);
        FUZZ_CHECK(now == before[i], what + " changed [" + show(p.section) + "] " + show(p.key) + " from " +
                                         show(before[i]) + " to " + show(now));
    }

    // Writing the same value again is no change at all.
    FUZZ_CHECK(writeprofilestring(path, section, key, value), what + " failed the second time");
    FUZZ_CHECK(pellacotfuzz::readfile(path) == after, what + " twice gives another file than once");
    return 0;
}
