#pragma once
// The scanner's inner loop: the text between a '<' and the next '>' is a
// token; a '<' inside a token drops what was collected and opens the next
// one. A token that holds a byte no address may hold stops growing: it can
// only be dropped, so only its end is looked for. Shared by the sequential
// scan and the scan of a file's parts on several threads.

#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace pellacot {

// The address rules after the byte test, for a lower-cased token known to
// hold only address bytes.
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
    template <bool Finishing, class OnOpen, class OnToken>
    Stop run(const char* p, const char* const end, OnOpen& onopen, OnToken& ontoken) {
        using namespace scanbytes;
        while (p < end) {
            if (!intoken_) {
                if (Finishing) return Stop::none;
                p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
                if (p == nullptr) break;
                ++p;
                if (!open(onopen)) return Stop::open;
                continue;
            }
            if (spoilt_) {
                // Only a bracket can end a spoilt token: find the first of either.
                const auto n = static_cast<std::size_t>(end - p);
                const char* close = static_cast<const char*>(std::memchr(p, '>', n));
                const char* limit = close != nullptr ? close : end;
                const char* next =
                    static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(limit - p)));
                p = next != nullptr ? next : limit;
            } else {
                const char* start = p;
                while (p < end && classof(*p) == addressbyte) ++p;
                token_.append(start, p);
            }
            if (p == end) break;
            switch (classof(*p++)) {
                case openbracket:
                    if (Finishing) {
                        intoken_ = false;  // the next share's token
                        return Stop::none;
                    }
                    if (!open(onopen)) return Stop::open;
                    break;
                case closebracket:
                    intoken_ = false;
                    // Most clean tokens are tags such as <html>: without an '@'
                    // they cannot pass, so they are not even lower-cased.
                    if (!spoilt_ && token_.find('@') != std::string::npos) {
                        lower_.resize(token_.size());
                        for (std::size_t i = 0; i < token_.size(); ++i) {
                            const char c = token_[i];
                            lower_[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
                        }
                        if (isaddressshape(lower_) &&
                            !ontoken(std::string_view(token_), std::string_view(lower_)))
                            return Stop::token;
                    }
                    break;
                default:
                    spoilt_ = true;
                    break;
            }
        }
        return Stop::none;
    }

    template <class OnOpen>
    bool open(OnOpen& onopen) {
        if (!onopen()) return false;
        intoken_ = true;
        spoilt_ = false;
        token_.clear();
        return true;
    }

    bool intoken_ = false;
    bool spoilt_ = false;
    std::string token_;
    std::string lower_;
};

}  // namespace pellacot
