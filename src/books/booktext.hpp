#pragma once
// The text of an address book file, a piece at a time: its encoding turned
// into UTF-8 and its lines split, so that a file of any size is read in
// bounded memory.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pellacot::books {

// Bytes to UTF-8. A UTF-8 byte-order mark is dropped; UTF-16 (Outlook's and
// Windows' "Unicode" exports), told by its byte-order mark or, without one,
// by the zero bytes of its ASCII characters, is converted; any other bytes
// pass as they are (the structure of every format is ASCII, and so are
// addresses).
class TextDecoder {
public:
    // Appends the text of the next bytes to out.
    void feed(std::string_view bytes, std::string& out);
    // Appends what the last bytes still hold.
    void finish(std::string& out);

private:
    enum class Encoding { unknown, bytes, utf16le, utf16be };
    void decide(bool atend, std::string& out);
    void convert(std::string_view bytes, std::string& out);
    void put(char32_t c, std::string& out);

    Encoding encoding_ = Encoding::unknown;
    std::string start_;  // the first bytes, held until the encoding is known
    std::string odd_;    // half a UTF-16 unit left from the last piece
    char16_t high_ = 0;  // a high surrogate waiting for its low half
};

// Lines ended by CR LF, a lone CR or a lone LF, handed out one at a time.
// A line longer than limit is handed out cut to its first limit bytes, with
// the last byte of the whole line, so that nothing ever holds more than
// limit bytes of a line.
class LineSplitter {
public:
    using Handler = std::function<void(std::string_view line, bool cut, char last)>;
    LineSplitter(std::size_t limit, Handler handler) : limit_(limit), handler_(std::move(handler)) {}

    void feed(std::string_view text);
    // The last line, when the text does not end with a line end.
    void finish();

private:
    void end();

    std::size_t limit_;
    Handler handler_;
    std::string line_;
    bool open_ = false;  // bytes seen since the last line end
    bool cut_ = false;
    char last_ = 0;
    bool aftercr_ = false;  // an LF now ends nothing: it belongs to the CR before it
};

}  // namespace pellacot::books
