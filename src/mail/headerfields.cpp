#include "mail/headerfields.hpp"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pellacot::mail {

std::size_t findheaderend(std::string_view text, std::size_t& resume) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    if (resume == 0) {
        // No field at all: the message opens with the blank line.
        if (size >= 1 && data[0] == '\n') return 1;
        if (size >= 2 && data[0] == '\r' && data[1] == '\n') return 2;
        if (size < 2) return std::string_view::npos;
    }
    std::size_t p = resume;
#if defined(__SSE2__)
    // Sixteen places a step, where the bytes after each are here already:
    // a line end followed by LF, or by CR LF. (Header lines are short, so
    // one memchr a line costs more than this.) The last bytes, where a line
    // end may still be undecided, are left to the loop below.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (p + 18 <= size) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + 1));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + 2));
        const __m128i blank =
            _mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_and_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(c, lf)));
        const unsigned hits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, lf), blank)));
        if (hits != 0) {
            const std::size_t q = p + static_cast<std::size_t>(__builtin_ctz(hits));
            return data[q + 1] == '\n' ? q + 2 : q + 3;
        }
        p += 16;
    }
#endif
    while (p < size) {
        const void* hit = std::memchr(data + p, '\n', size - p);
        if (hit == nullptr) break;
        const std::size_t q = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        // Undecided until the bytes after this line end have arrived.
        if (q + 1 >= size || (data[q + 1] == '\r' && q + 2 >= size)) {
            resume = q;
            return std::string_view::npos;
        }
        if (data[q + 1] == '\n') return q + 2;
        if (data[q + 1] == '\r' && data[q + 2] == '\n') return q + 3;
        p = q + 1;
    }
    resume = size;
    return std::string_view::npos;
}

namespace {

// Where the next LF is at or after from, or size. Header lines are short:
// sixteen bytes a step here cost less than a call of memchr for each line.
std::size_t nextlf(const char* data, std::size_t from, std::size_t size) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    while (from + 16 <= size) {
        const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from)), lf)));
        if (hits != 0) return from + static_cast<std::size_t>(__builtin_ctz(hits));
        from += 16;
    }
#endif
    const void* hit = std::memchr(data + from, '\n', size - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : size;
}

}  // namespace

bool equalsfieldname(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

HeaderFields::HeaderFields(std::string_view message) : text_(message) {}

void HeaderFields::restart(std::string_view message) {
    if (value_.capacity() > (256 << 10)) std::string().swap(value_);
    text_ = message;
    at_ = 0;
    name_ = {};
    raw_ = {};
    unfolded_ = false;
    bodystart_ = 0;
    ended_ = false;
}

bool HeaderFields::next() {
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    while (!ended_) {
        if (at_ >= size) {
            bodystart_ = size;
            ended_ = true;
            break;
        }
        const std::size_t start = at_;
        // The end of this line and of the lines that continue it.
        const std::size_t lineend = nextlf(data, start, size);
        std::size_t content = lineend;
        if (content > start && data[content - 1] == '\r') --content;
        if (content == start) {  // the blank line
            bodystart_ = lineend < size ? lineend + 1 : size;
            ended_ = true;
            break;
        }
        std::size_t fieldend = lineend;
        while (fieldend < size && fieldend + 1 < size &&
               (data[fieldend + 1] == ' ' || data[fieldend + 1] == '\t')) {
            fieldend = nextlf(data, fieldend + 1, size);
        }
        at_ = fieldend < size ? fieldend + 1 : size;

        std::size_t i = start;
        while (i < content && data[i] != ':' && data[i] != ' ' && data[i] != '\t') ++i;
        std::size_t colon = i;
        while (colon < content && (data[colon] == ' ' || data[colon] == '\t')) ++colon;
        if (i == start || colon >= content || data[colon] != ':') continue;  // not a field
        name_ = text_.substr(start, i - start);
        std::size_t valueend = fieldend;
        if (valueend > colon + 1 && data[valueend - 1] == '\r') --valueend;
        raw_ = text_.substr(colon + 1, valueend - colon - 1);
        unfolded_ = false;
        return true;
    }
    return false;
}

const std::string& HeaderFields::value() {
    if (!unfolded_) {
        value_.clear();
        std::string_view rest = raw_;
        for (;;) {
            const std::size_t nl = rest.find('\n');
            std::string_view line = rest.substr(0, nl);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            value_.append(line);
            if (nl == std::string_view::npos) break;
            rest.remove_prefix(nl + 1);
        }
        unfolded_ = true;
    }
    return value_;
}

}  // namespace pellacot::mail
