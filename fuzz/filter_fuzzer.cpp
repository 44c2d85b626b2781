// Filter files: the reader must take any bytes, and read keys exactly as the
// file format says; a filter written by formatfilter / writefilterfile must
// read back as the same values (items up to the first empty one).

#include "filter/filterfile.hpp"
#include "fuzzsupport.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>
#include <cstdint>
#include <string>
#include <vector>

using namespace pellacot;
using pellacotfuzz::show;

namespace {

// The reading rules spelt out: a byte 0 ends the text; the value of a key is
// the text after the first '=' of the first line whose text before that '='
// is the key, ASCII case ignored; "" when no line has it.
std::string referencevalue(std::string_view bytes, std::string_view key) {
    if (const auto nul = bytes.find('\0'); nul != bytes.npos) bytes = bytes.substr(0, nul);
    for (const std::string& line : pellacotfuzz::referencelines(bytes)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (pellacotfuzz::samenocase(std::string_view(line).substr(0, eq), key)) return line.substr(eq + 1);
    }
    return {};
}

ExcludeFilter referenceinterpret(std::string_view bytes) {
    ExcludeFilter f;
    f.itemson = referencevalue(bytes, "filteritems") != "N";
    f.doubleson = referencevalue(bytes, "doubles") != "N";
    f.longeron = referencevalue(bytes, "longer") == "Y";
    f.longerthan = referencevalue(bytes, "longerthan");
    for (int n = 1;; ++n) {
        std::string item = referencevalue(bytes, "item" + std::to_string(n));
        if (item.empty()) break;
        f.items.push_back(item);
    }
    return f;
}

std::string describe(const ExcludeFilter& f) {
    std::string out = std::string("{items ") + (f.itemson ? "on" : "off") + ", doubles " +
                      (f.doubleson ? "on" : "off") + ", longer " + (f.longeron ? "on" : "off") + " " +
                      show(f.longerthan) + ", [";
    for (const auto& item : f.items) out += show(item) + " ";
    return out + "]}";
}

bool holdsbreak(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos; }

std::string withoutbreaks(std::string s) {
    std::string out;
    for (const char c : s)
        if (c != '\r' && c != '\n' && c != '\0') out += c;
    return out;
}

void checkreader(std::string_view bytes) {
    const FilterFileText text(bytes);
    std::vector<std::string> keys = {"dbxfilter", "DBXFILTER",  "filteritems", "doubles",
                                     "longer",    "longerthan", "item1",       "item2",
                                     "Item3",     "",           "item",        "item01"};
    std::string_view upto = bytes.substr(0, bytes.find('\0'));
    const auto lines = pellacotfuzz::referencelines(upto);
    for (std::size_t i = 0; i < lines.size() && i < 64; ++i) {
        const auto eq = lines[i].find('=');
        std::string key = lines[i].substr(0, eq);
        keys.push_back(key);
        for (char& c : key) c = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
        keys.push_back(key);
    }
    for (const auto& key : keys)
        FUZZ_CHECK(text.value(key) == referencevalue(bytes, key),
                   "value of " + show(key) + " is " + show(text.value(key)) + ", the rules give " +
                       show(referencevalue(bytes, key)));
    FUZZ_CHECK(text.isfilter() == (referencevalue(bytes, "dbxfilter") == "ok"), "marker test differs");
    const ExcludeFilter got = interpretfilter(text);
    const ExcludeFilter want = referenceinterpret(bytes);
    FUZZ_CHECK(got == want, "interpretfilter gives " + describe(got) + ", the rules give " + describe(want));

    // The same bytes through a file.
    const std::string path = pellacotfuzz::scratchfolder() + "/read.flt";
    FUZZ_CHECK(pellacotfuzz::writefile(path, bytes), "cannot write the scratch file");
    const auto fromfile = readfilterfile(path);
    FUZZ_CHECK(fromfile.has_value(), "readfilterfile failed on a regular file");
    FUZZ_CHECK(interpretfilter(*fromfile) == want, "readfilterfile reads differently from FilterFileText");
}

void checkroundtrip(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const auto flags = provider.ConsumeIntegral<std::uint8_t>();
    ExcludeFilter raw;
    raw.itemson = flags & 1;
    raw.doubleson = flags & 2;
    raw.longeron = flags & 4;
    raw.longerthan = provider.ConsumeRandomLengthString(64);
    while (provider.remaining_bytes() > 0 && raw.items.size() < 64)
        raw.items.push_back(provider.ConsumeRandomLengthString(128));

    ExcludeFilter clean = raw;
    clean.longerthan = withoutbreaks(clean.longerthan);
    for (auto& item : clean.items) item = withoutbreaks(item);

    ExcludeFilter want;
    want.itemson = clean.itemson;
    want.doubleson = clean.doubleson;
    want.longeron = clean.longeron;
    want.longerthan = clean.longerthan;
    for (const auto& item : clean.items) {
        if (item.empty()) break;  // reading stops at the first empty item
        want.items.push_back(item);
    }

    std::string layout = std::string("dbxfilter=ok\r\nfilteritems=") + (clean.itemson ? "Y" : "N") +
                         "\r\ndoubles=" + (clean.doubleson ? "Y" : "N") +
                         "\r\nlonger=" + (clean.longeron ? "Y" : "N") + "\r\nlongerthan=" + clean.longerthan +
                         "\r\n";
    for (std::size_t i = 0; i < clean.items.size(); ++i)
        layout += "item" + std::to_string(i + 1) + "=" + clean.items[i] + "\r\n";
    const std::string formatted = formatfilter(clean);
    FUZZ_CHECK(formatted == layout, "formatfilter wrote " + show(formatted));

    const FilterFileText text(formatted);
    FUZZ_CHECK(text.isfilter(), "a formatted filter is not a filter file");
    const ExcludeFilter got = interpretfilter(text);
    FUZZ_CHECK(got == want, "round trip gives " + describe(got) + ", wrote " + describe(want));

    const std::string path = pellacotfuzz::scratchfolder() + "/written.flt";
    FUZZ_CHECK(writefilterfile(path, clean), "writefilterfile failed in a writable folder");
    FUZZ_CHECK(pellacotfuzz::readfile(path) == layout, "the file holds other bytes than formatfilter");
    const auto back = readfilterfile(path);
    FUZZ_CHECK(back && interpretfilter(*back) == want, "the written file reads back differently");

    // A value holding a line break or NUL would read back as another filter:
    // such a filter is refused and nothing is written.
    bool breaks = holdsbreak(raw.longerthan);
    for (const auto& item : raw.items) breaks = breaks || holdsbreak(item);
    if (breaks) {
        ::unlink(path.c_str());
        FUZZ_CHECK(!writefilterfile(path, raw), "a filter with a line break in a value was written");
        FUZZ_CHECK(::access(path.c_str(), F_OK) != 0, "a refused filter still created its file");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkreader(std::string_view(reinterpret_cast<const char*>(data), size));
    checkroundtrip(data, size);
    return 0;
}
