#pragma once
// The scanner's inner loop: the text between a '<' and the next '>' is a
// token; a '<' inside a token drops what was collected and opens the next
// one. A token that holds a byte no address may hold stops growing: it can
// only be dropped, so only its end is looked for. Shared by the sequential
// scan and the scan of a file's parts on several threads.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pellacot {

// The address rules after the byte test, for a token known to hold only
// address bytes (they do not depend on case).
bool isaddressshape(std::string_view s);

namespace scanbytes {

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

inline constexpr auto byteclass = makeclasses();

inline unsigned char classof(char c) { return byteclass[static_cast<unsigned char>(c)]; }

// The first byte in [p, end) that is not an address byte, or end. Most
// tokens are short, but the addresses are not: sixteen bytes are classed at
// once where the vector unit allows.
inline const char* skipaddressbytes(const char* p, const char* const end) {
#if defined(__SSE2__)
    const auto in = [](__m128i v, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Bytes from 0x80 on compare as negative: none is in a range below.
        const __m128i letter = in(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
        const __m128i digit = in(v, '0', '9');
        const __m128i dashdot = in(v, '-', '.');
        const __m128i other =
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')), _mm_cmpeq_epi8(v, _mm_set1_epi8('@')));
        const auto ok = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), _mm_or_si128(dashdot, other))));
        if (ok != 0xffffu) return p + std::countr_zero(~ok);
        p += 16;
    }
#endif
    while (p < end && classof(*p) == addressbyte) ++p;
    return p;
}

// The first '<' or '>' in [p, end), or end. The two differ only in the bit
// 0x02, so one comparison finds either, many bytes at a time.
inline const char* findbracket(const char* p, const char* const end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i v =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(0x02));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('>'))));
        if (found != 0) return p + std::countr_zero(found);
        p += 16;
    }
#else
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101u;
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const std::uint64_t x = (word | (ones * 0x02)) ^ (ones * '>');
            // The lowest byte flagged is the first zero byte of x; bytes
            // above it may be flagged wrongly, which does not matter here.
            const std::uint64_t zero = (x - ones) & ~x & (ones * 0x80);
            if (zero != 0) return p + std::countr_zero(zero) / 8;
            p += 8;
        }
    }
#endif
    while (p < end && (*p | 0x02) != '>') ++p;
    return p;
}

}  // namespace scanbytes

class Tokenizer {
public:
    enum class Stop { none, open, token };

    // Hands out the tokens that end in [p, end). onopen() runs before every
    // token opens; false stops there (Stop::open). ontoken(token, lower) gets
    // every closed token that passes the address test; false stops (Stop::token).
    template <class OnOpen, class OnToken>
    Stop feed(const char* p, const char* end, OnOpen&& onopen, OnToken&& ontoken) {
        return run<false>(p, end, onopen, ontoken);
    }

    // For the bytes after a share of a file: only finishes the open token,
    // stopping as soon as it is closed or dropped (at a '<', which opens a
    // token of the next share). True once it is done.
    template <class OnToken>
    bool finish(const char* p, const char* end, OnToken&& ontoken) {
        if (!intoken_) return true;
        const auto never = [] { return false; };
        run<true>(p, end, never, ontoken);
        return !intoken_;
    }

    bool intoken() const { return intoken_; }

private:
    // The state lives in locals while a piece is read, and in the members
    // only between pieces: a token open at the end of one is taken up at the
    // start of the next.
    template <bool Finishing, class OnOpen, class OnToken>
    Stop run(const char* p, const char* const end, OnOpen& onopen, OnToken& ontoken) {
        using namespace scanbytes;
        bool opening = false;  // p is just past a '<' that opens a token
        if (intoken_) {
            intoken_ = false;
            char c = 0;
            if (!spoilt_) {
                const char* const start = p;
                p = skipaddressbytes(p, end);
                token_.append(start, p);
                if (p == end) {
                    intoken_ = true;
                    return Stop::none;
                }
                c = *p++;
                if (c == '>') {
                    if (!deliver(std::string_view(token_), ontoken)) return Stop::token;
                } else if (c != '<') {
                    spoilt_ = true;
                }
            }
            if (spoilt_) {
                // Only a bracket can end a spoilt token.
                p = findbracket(p, end);
                if (p == end) {
                    intoken_ = true;
                    return Stop::none;
                }
                c = *p++;
            }
            // Closed, or dropped at a '<' that opens the next share's token.
            if (Finishing) return Stop::none;
            opening = c == '<';
        }
        if (Finishing) return Stop::none;
        for (;;) {
            if (!opening) {
                p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
                if (p == nullptr) return Stop::none;
                ++p;
            }
            opening = false;
            // A token opens past every '<', also one inside a token.
            for (;;) {
                if (!onopen()) return Stop::open;
                const char* const start = p;
                p = skipaddressbytes(p, end);
                if (p == end) {
                    intoken_ = true;
                    spoilt_ = false;
                    token_.assign(start, p);
                    return Stop::none;
                }
                if (*p == '>') {
                    // A token that lies in one piece is read where it lies.
                    const std::string_view token(start, static_cast<std::size_t>(p - start));
                    ++p;
                    if (!deliver(token, ontoken)) return Stop::token;
                    break;
                }
                if (*p++ != '<') {
                    p = findbracket(p, end);
                    if (p == end) {
                        intoken_ = true;
                        spoilt_ = true;
                        return Stop::none;
                    }
                    if (*p++ == '>') break;
                }
            }
        }
    }

    // A closed token of address bytes only. Most are tags such as <html>:
    // without an '@' they cannot pass, so they are not even lower-cased,
    // and the shape does not depend on case.
    template <class OnToken>
    bool deliver(std::string_view token, OnToken& ontoken) {
        if (std::memchr(token.data(), '@', token.size()) == nullptr || !isaddressshape(token)) return true;
        lower_.resize(token.size());
        for (std::size_t i = 0; i < token.size(); ++i) {
            const char c = token[i];
            lower_[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
        }
        return ontoken(token, std::string_view(lower_));
    }

    bool intoken_ = false;
    bool spoilt_ = false;
    std::string token_;
    std::string lower_;
};

}  // namespace pellacot
