/*
 * Turns a book's raw bytes into UTF-8 text and that text into lines. TextDecoder holds the first
 * bytes in start_ until 64 have come or finish is called, then picks an encoding from a byte-order
 * mark or from where zero bytes fall. It converts that held start and every later piece. UTF-16
 * input may split a unit or a surrogate pair between pieces; the leftover is kept until the next
 * call, and finish turns anything still pending into U+FFFD. LineSplitter takes text in any split
 * and calls its handler once per line, holding at most limit bytes of it.
 */
#include "books/booktext.hpp"

#include "common/charsets.hpp"

namespace pellacot::books {

namespace {

// Bytes enough to tell UTF-16 without a byte-order mark from other text.
constexpr std::size_t sniffbytes = 64;

}  // namespace

void TextDecoder::feed(std::string_view bytes, std::string& out) {
    if (encoding_ == Encoding::unknown) {
        start_.append(bytes);
        // Until 64 bytes have come nothing is emitted; a shorter file is decided in finish.
        if (start_.size() < sniffbytes) return;
        decide(false, out);
        return;
    }
    convert(bytes, out);
}

void TextDecoder::finish(std::string& out) {
    if (encoding_ == Encoding::unknown) decide(true, out);
    // Half a unit or a lone high surrogate at the end is a damaged character.
    if (high_ != 0 || !odd_.empty()) put(0xFFFD, out);
    high_ = 0;
    odd_.clear();
}

void TextDecoder::decide(bool atend, std::string& out) {
    (void)atend;
    std::string_view text = start_;
    if (text.starts_with("\xEF\xBB\xBF")) {
        encoding_ = Encoding::bytes;
        text.remove_prefix(3);
    } else if (text.starts_with("\xFF\xFE")) {
        encoding_ = Encoding::utf16le;
        text.remove_prefix(2);
    } else if (text.starts_with("\xFE\xFF")) {
        encoding_ = Encoding::utf16be;
        text.remove_prefix(2);
    } else {
        // ASCII text in UTF-16 has a zero byte in every unit, on the same
        // side. Always the same first bytes are looked at, however the text
        // came in pieces.
        const std::string_view sample = text.substr(0, sniffbytes);
        std::size_t evenzeros = 0, oddzeros = 0;
        const std::size_t pairs = sample.size() / 2;
        for (std::size_t i = 0; i + 1 < sample.size(); i += 2) {
            evenzeros += sample[i] == '\0';
            oddzeros += sample[i + 1] == '\0';
        }
        // At least three quarters of the units must have a zero on one side, and none a zero on
        // the other. For example, 64 bytes of ASCII in UTF-16LE give 32 pairs with oddzeros 32 and
        // evenzeros 0, and 128 >= 96 picks utf16le. With 3 bytes or fewer, pairs is under 2 and
        // the bytes pass as they are.
        if (pairs >= 2 && oddzeros * 4 >= pairs * 3 && evenzeros == 0)
            encoding_ = Encoding::utf16le;
        else if (pairs >= 2 && evenzeros * 4 >= pairs * 3 && oddzeros == 0)
            encoding_ = Encoding::utf16be;
        else
            encoding_ = Encoding::bytes;
    }
    // The rest is copied before start_ is cleared, because text is a view into start_.
    const std::string rest(text);
    start_.clear();
    start_.shrink_to_fit();
    convert(rest, out);
}

void TextDecoder::put(char32_t c, std::string& out) { appendutf8(out, c); }

void TextDecoder::convert(std::string_view bytes, std::string& out) {
    if (encoding_ == Encoding::bytes) {
        out.append(bytes);
        return;
    }
    const bool little = encoding_ == Encoding::utf16le;
    std::size_t i = 0;
    const auto unit = [&](unsigned char a, unsigned char b) {
        const char16_t u = little ? static_cast<char16_t>(a | (b << 8)) : static_cast<char16_t>((a << 8) | b);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (high_ != 0) put(0xFFFD, out);
            high_ = u;
            return;
        }
        if (u >= 0xDC00 && u <= 0xDFFF) {
            if (high_ != 0)
                put(0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (u - 0xDC00), out);
            else
                put(0xFFFD, out);
            high_ = 0;
            return;
        }
        // A character after a waiting high surrogate leaves that surrogate unpaired, so it becomes
        // U+FFFD first.
        if (high_ != 0) put(0xFFFD, out);
        high_ = 0;
        put(u, out);
    };
    // The byte left from the last piece pairs with this piece's first byte, so a unit split
    // between pieces decodes as if it had come whole.
    if (!odd_.empty() && !bytes.empty()) {
        unit(static_cast<unsigned char>(odd_[0]), static_cast<unsigned char>(bytes[0]));
        odd_.clear();
        i = 1;
    }
    for (; i + 1 < bytes.size(); i += 2)
        unit(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]));
    if (i < bytes.size()) odd_.assign(1, bytes[i]);
}

void LineSplitter::feed(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // aftercr_ outlives the piece, so the LF of a CR LF split between pieces still ends no
        // second line.
        if (c == '\n' && aftercr_) {
            aftercr_ = false;
            ++i;
            continue;
        }
        aftercr_ = false;
        if (c == '\r' || c == '\n') {
            end();
            aftercr_ = c == '\r';
            ++i;
            continue;
        }
        // The rest of the line up to its end or the end of this piece, at once.
        std::size_t stop = i;
        while (stop < text.size() && text[stop] != '\r' && text[stop] != '\n') ++stop;
        const std::string_view run = text.substr(i, stop - i);
        open_ = true;
        // The run is never empty here, and last_ is set on every run, even past the limit, so it
        // holds the last byte of the whole line.
        last_ = run.back();
        // For example, with limit 5, 3 bytes held and a 4-byte run, room is 2: two bytes are kept
        // and the line is marked cut.
        const std::size_t room = line_.size() < limit_ ? limit_ - line_.size() : 0;
        if (run.size() > room) cut_ = true;
        line_.append(run.substr(0, std::min(room, run.size())));
        i = stop;
    }
}

void LineSplitter::finish() {
    // When the text ended with a line end, open_ is false and no empty extra line is handed out.
    if (open_) end();
    aftercr_ = false;
}

void LineSplitter::end() {
    // The handler gets a view of line_, which is cleared right after, so it must not keep the
    // view.
    handler_(line_, cut_, last_);
    line_.clear();
    open_ = false;
    cut_ = false;
    last_ = 0;
}

}  // namespace pellacot::books
