#pragma once
// Small helpers shared by the fuzz targets: a property check that aborts with
// a readable message, a scratch folder per process, and the line splitting
// every reader of our text files is meant to do, written out independently of
// the code under test.

#include <stdlib.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pellacotfuzz {

[[noreturn]] inline void fail(const char* file, int line, const std::string& message) {
    std::fprintf(stderr, "\n*** property violated at %s:%d: %s\n", file, line, message.c_str());
    std::fflush(stderr);
    abort();
}

#define FUZZ_CHECK(condition, message)                                         \
    do {                                                                       \
        if (!(condition)) ::pellacotfuzz::fail(__FILE__, __LINE__, (message)); \
    } while (0)

// Printable form of a byte string for failure messages.
inline std::string show(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '"' && c != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        }
    }
    return out + "\"";
}

// A folder of our own for the whole fuzzing process, in memory when possible.
// It is removed at exit; after a crash the system's temporary folder keeps it.
inline const std::string& scratchfolder() {
    static const std::string folder = [] {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        pattern += "/pellacot-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            abort();
        }
        static std::string remove = "rm -rf '" + pattern + "'";
        std::atexit([] {
            if (std::system(remove.c_str()) != 0) std::fprintf(stderr, "could not remove scratch folder\n");
        });
        return pattern;
    }();
    return folder;
}

inline bool writefile(const std::string& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

inline std::string readfile(const std::string& path) {
    std::string text;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

// Lines end at CR LF, a lone CR or a lone LF; a final line end starts no
// further line, so an empty text has no lines and "\r\n" one empty line.
inline std::vector<std::string> referencelines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    bool open = false;  // bytes (or nothing) seen since the last line end
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += c;
            open = true;
        }
    }
    if (open) lines.push_back(current);
    return lines;
}

inline char lowerbyte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

inline bool samenocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerbyte(a[i]) != lowerbyte(b[i])) return false;
    return true;
}

// The fuzzer's input read as the choices of a structured case: bytes and
// little-endian words, zeros once it runs out.
struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    std::uint32_t word() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(byte()) << (8 * i);
        return v;
    }
};

}  // namespace pellacotfuzz
