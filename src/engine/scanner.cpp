#include "engine/scanner.hpp"

#include "common/strings.hpp"
#include "engine/mailboxfile.hpp"

#include <array>
#include <cstring>

namespace pellacot {

namespace {

// Byte classes inside a token: a byte an address may hold, a byte that
// rules the token out, and the two brackets.
enum : unsigned char { addressbyte, otherbyte, openbracket, closebracket };

constexpr std::array<unsigned char, 256> makeclasses() {
    std::array<unsigned char, 256> classes{};
    for (auto& c : classes) c = otherbyte;
    for (int c = 'a'; c <= 'z'; ++c) classes[c] = addressbyte;
    for (int c = 'A'; c <= 'Z'; ++c) classes[c] = addressbyte;
    for (int c = '0'; c <= '9'; ++c) classes[c] = addressbyte;
    classes['-'] = classes['.'] = classes['_'] = classes['@'] = addressbyte;
    classes['<'] = openbracket;
    classes['>'] = closebracket;
    return classes;
}

constexpr auto byteclass = makeclasses();

inline unsigned char classof(char c) { return byteclass[static_cast<unsigned char>(c)]; }

// Reads up to one whole block; short only at the end of the file.
long readblock(BlockReader& reader, char* buffer) {
    std::size_t filled = 0;
    while (filled < scanblocksize) {
        const long n = reader.read(buffer + filled, scanblocksize - filled);
        if (n < 0) return -1;
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return static_cast<long>(filled);
}

}  // namespace

// The address rules after the byte test, for a token known to hold only address bytes.
static bool isaddressshape(std::string_view s) {
    const auto at = s.find('@');
    if (at == std::string_view::npos || at == 0) return false;
    const auto firstdot = s.find('.');
    if (firstdot == std::string_view::npos) return false;
    const auto lastdot = s.rfind('.');
    if (lastdot <= at + 1) return false;
    return firstdot + 1 < s.size();
}

bool isaddress(std::string_view s) {
    for (const char c : s)
        if (classof(c) != addressbyte) return false;
    return isaddressshape(s);
}

ScanEnd scanmailbox(BlockReader& reader, std::int64_t filesize, ScanSink& sink) {
    std::array<char, scanblocksize> block;
    std::int64_t position = 0;
    // The open token, if any. Once it holds a byte that no address may hold it
    // stops growing: it can only be dropped, so only its end is looked for.
    bool intoken = false;
    bool spoilt = false;
    std::string token;
    std::string lower;

    const auto opentoken = [&]() {
        sink.pump();
        intoken = true;
        spoilt = false;
        token.clear();
        return !sink.cancelled();
    };

    for (;;) {
        const long length = readblock(reader, block.data());
        if (length < 0) return ScanEnd::readfailed;
        if (length == 0) return ScanEnd::endoffile;

        sink.pump();
        if (sink.cancelled()) return ScanEnd::cancelled;

        const char* p = block.data();
        const char* const end = p + length;
        while (p < end) {
            if (!intoken) {
                p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
                if (p == nullptr) break;
                ++p;
                if (!opentoken()) return ScanEnd::cancelled;
                continue;
            }
            if (spoilt) {
                // Only a bracket can end a spoilt token: find the first of either.
                const auto n = static_cast<std::size_t>(end - p);
                const char* close = static_cast<const char*>(std::memchr(p, '>', n));
                const char* limit = close != nullptr ? close : end;
                const char* open =
                    static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(limit - p)));
                p = open != nullptr ? open : limit;
            } else {
                const char* run = p;
                while (p < end && classof(*p) == addressbyte) ++p;
                token.append(run, p);
            }
            if (p == end) break;
            switch (classof(*p++)) {
                case openbracket:
                    // This '<' drops what was collected and opens the next token.
                    if (!opentoken()) return ScanEnd::cancelled;
                    break;
                case closebracket:
                    intoken = false;
                    // Most clean tokens are tags such as <html>: without an '@'
                    // they cannot pass, so they are not even lower-cased.
                    if (!spoilt && token.find('@') != std::string::npos) {
                        lower.resize(token.size());
                        for (std::size_t i = 0; i < token.size(); ++i) {
                            const char c = token[i];
                            lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
                        }
                        if (isaddressshape(lower) && !sink.address(token, lower)) return ScanEnd::stopped;
                    }
                    break;
                default:
                    spoilt = true;
                    break;
            }
        }

        position += length;
        sink.progress(position);
        if (position >= filesize) return ScanEnd::endoffile;
    }
}

}  // namespace pellacot
