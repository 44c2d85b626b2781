// Feeds Apple Mail .emlx files to their reader and checks what it delivers.
//
// Input: byte 0 bit 0 reads for headers only; the rest is the file.
// Properties: the reading ends after one message at most, never with more
// text than the file holds, progress reaching the total; read for headers
// only it gives the header of the full text; a file whose first line gives a
// length the file holds delivers exactly those bytes after the line (line
// ends as they are, when the first line ends in LF), whole, and the bytes
// after them (the property list) never reach the text.

#include "fuzzsupport.hpp"
#include "mail/headerfields.hpp"
#include "mail/mboxsource.hpp"

#include <cstdint>
#include <optional>
#include <string>

using namespace pellacot;
using pellacotfuzz::show;

namespace {

struct Read {
    std::optional<std::string> text;
    bool damaged = false;
};

Read readall(std::string_view bytes, bool headersonly) {
    mail::SourceOptions options;
    options.headersonly = headersonly;
    mail::MboxSource source(std::make_unique<mail::MemoryBytes>(bytes), options,
                            mail::MboxSource::Layout::emlx);
    Read read;
    std::int64_t last = 0;
    for (int pulls = 0;; ++pulls) {
        FUZZ_CHECK(pulls <= 2, "more than one message from one file");
        const mail::Pulled p = source.next();
        FUZZ_CHECK(source.consumed() >= last, "progress went back");
        last = source.consumed();
        if (p.kind == mail::Pulled::Kind::end) break;
        FUZZ_CHECK(p.kind == mail::Pulled::Kind::message, "a failure reading memory: " + p.error);
        FUZZ_CHECK(!read.text, "a second message");
        FUZZ_CHECK(p.text.size() <= bytes.size(), "more text than the file holds");
        read.text = std::string(p.text);
        read.damaged = p.damaged;
    }
    FUZZ_CHECK(source.consumed() == source.total(), "progress did not reach the total");
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Read full = readall(bytes, false);
    const Read heads = readall(bytes, true);
    FUZZ_CHECK(full.text.has_value() == heads.text.has_value(),
               "headers only read another number of messages");
    if (full.text) {
        std::size_t resume = 0;
        const std::size_t end = mail::findheaderend(*full.text, resume);
        const std::string expected = end == std::string::npos ? *full.text : full.text->substr(0, end);
        FUZZ_CHECK(*heads.text == expected, "read for its header: " + show(heads.text->substr(0, 80)));
    }

    // The length line: digits, blanks, LF.
    std::size_t i = 0;
    std::uint64_t length = 0;
    while (i < bytes.size() && i < 12 && bytes[i] >= '0' && bytes[i] <= '9')
        length = length * 10 + static_cast<std::uint64_t>(bytes[i++] - '0');
    if (i == 0 || i == 12) return 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t')) ++i;
    if (i >= bytes.size() || bytes[i] != '\n') return 0;
    const std::size_t start = i + 1;
    if (length > bytes.size() - start) {
        FUZZ_CHECK(full.text && full.damaged, "a file shorter than its length line says is not damaged");
        return 0;
    }
    const std::string message = bytes.substr(start, static_cast<std::size_t>(length));
    FUZZ_CHECK(
        full.text && *full.text == message,
        "not the " + std::to_string(length) + " bytes the file gives: " + show(full.text->substr(0, 80)));
    FUZZ_CHECK(!full.damaged, "a whole message counted as damaged");
    return 0;
}
