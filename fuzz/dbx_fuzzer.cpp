// Feeds .dbx files to the .dbx reader and checks what it delivers.
//
// Input: byte 0 chooses the form of the rest.
//   bit 0 clear: the rest is the file itself (bit 1 set: the magic of a mail
//                folder is written over its first bytes, so that mutations
//                reach past the magic check)
//   bit 0 set:   the rest describes a file made by the test writer and its
//                damage:
//     byte 1      bits 0-1 tree node size (0x33, 2, 3, 5 entries); bit 2 chains
//                 run backwards; bit 3 first block stored indirectly
//     byte 2      number of messages (% 24), then per message two bytes:
//                 length = 40 + (b0 | (b1 & 0x7f) << 8) % 3000, deleted when b1 & 0x80
//     then ops of 9 bytes (kind, offset, value; little-endian):
//                 kind % 3 == 0  zero value % 64 + 1 bytes at offset % size
//                 kind % 3 == 1  write the word value at offset % size
//                 kind % 3 == 2  cut the file at offset % size
// Properties, always: the reading ends; it never delivers more text than
// the file holds; progress never goes back and ends at the total; read for
// headers only it delivers the same messages, each the header of the full
// one. For a written file damaged only by zeroing and cutting: every message
// whose blocks are untouched comes back whole, exactly once; undamaged: all
// come back in order (the deleted ones after, as their chains hold them; empty
// ones are nothing to deliver) and nothing counts as damaged.

#include "fuzzsupport.hpp"
#include "mail/dbxsource.hpp"
#include "mail/headerfields.hpp"
#include "support/dbxwriter.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace pellacot;
using pellacotfuzz::Reader;
using pellacotfuzz::show;

namespace {

struct Delivered {
    std::vector<std::string> texts;
    std::vector<bool> recovered;
    std::int64_t damaged = 0;
    bool failed = false;
};

Delivered readall(const std::string& bytes, bool headersonly) {
    mail::SourceOptions options;
    options.headersonly = headersonly;
    mail::DbxSource source(std::make_unique<mail::MemoryBytes>(bytes), options, "fuzz.dbx");
    Delivered d;
    std::int64_t last = 0, textbytes = 0;
    // Every message takes at least one block header of the file.
    const std::size_t maxpulls = bytes.size() / 16 + 4;
    for (std::size_t pulls = 0;; ++pulls) {
        FUZZ_CHECK(pulls <= maxpulls,
                   "more pulls than the file could hold messages: " + std::to_string(pulls));
        const mail::Pulled p = source.next();
        FUZZ_CHECK(source.consumed() >= last, "progress went back");
        FUZZ_CHECK(source.consumed() <= source.total(), "progress beyond the total");
        last = source.consumed();
        if (p.kind == mail::Pulled::Kind::end) break;
        if (p.kind == mail::Pulled::Kind::failure) {
            FUZZ_CHECK(!d.failed, "a second failure");
            FUZZ_CHECK(!p.error.empty(), "a failure without text");
            d.failed = true;
            continue;
        }
        textbytes += static_cast<std::int64_t>(p.text.size());
        FUZZ_CHECK(textbytes <= static_cast<std::int64_t>(bytes.size()),
                   "delivered " + std::to_string(textbytes) + " bytes of text from a file of " +
                       std::to_string(bytes.size()));
        d.texts.emplace_back(p.text);
        d.recovered.push_back(p.recovered);
    }
    FUZZ_CHECK(source.next().kind == mail::Pulled::Kind::end, "something after the end");
    FUZZ_CHECK(source.consumed() == source.total(), "progress did not reach the total");
    FUZZ_CHECK(source.total() == static_cast<std::int64_t>(bytes.size()), "total is not the file size");
    FUZZ_CHECK(source.damaged() >= 0, "negative damage count");
    d.damaged = source.damaged();
    return d;
}

void checkheadersonly(const Delivered& full, const Delivered& heads) {
    FUZZ_CHECK(full.texts.size() == heads.texts.size(),
               "headers only gave " + std::to_string(heads.texts.size()) + " messages, full reading " +
                   std::to_string(full.texts.size()));
    FUZZ_CHECK(full.damaged == heads.damaged, "headers only counted other damage");
    for (std::size_t i = 0; i < full.texts.size(); ++i) {
        std::size_t resume = 0;
        const std::size_t end = mail::findheaderend(full.texts[i], resume);
        const std::string expected = end == std::string::npos ? full.texts[i] : full.texts[i].substr(0, end);
        FUZZ_CHECK(heads.texts[i] == expected, "message " + std::to_string(i) + " read for its header: " +
                                                   show(heads.texts[i].substr(0, 80)));
    }
}

std::string messagetext(std::size_t number, std::size_t size) {
    std::string text = "From: s" + std::to_string(number) +
                       "@example.com\r\nSubject: " + std::to_string(number) + "\r\n\r\n";
    for (std::size_t i = 0; text.size() < size; ++i) text += static_cast<char>('a' + (i * 7 + number) % 26);
    text.resize(size);
    return text;
}

void structured(Reader in) {
    const std::uint8_t flags = in.byte();
    testing::DbxOptions options;
    options.nodeentries = std::vector<int>{0x33, 2, 3, 5}[flags & 3];
    options.reverseblocks = flags & 4;
    options.indirectfirstblock = flags & 8;
    const std::size_t count = in.byte() % 24;
    std::vector<testing::DbxMessage> messages;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b0 = in.byte(), b1 = in.byte();
        // At least 40 bytes: every text names its message, so no two are alike.
        messages.push_back(
            {messagetext(i, 40 + (b0 | (std::size_t(b1 & 0x7f) << 8)) % 3000), (b1 & 0x80) != 0});
    }
    const testing::DbxLayout layout = testing::makedbx(messages, options);
    std::string bytes = layout.bytes;

    // Damage: which bytes were zeroed, where the file ends, and whether any
    // word was written (after which no message is sure to survive).
    std::vector<bool> zeroed(bytes.size(), false);
    std::size_t cut = bytes.size();
    bool written = false;
    int ops = 0;
    while (in.n >= 9 && ops < 16) {
        ++ops;
        const std::uint8_t kind = in.byte() % 3;
        const std::size_t at = in.word() % bytes.size();
        const std::uint32_t value = in.word();
        if (kind == 0) {
            const std::size_t end = std::min(bytes.size(), at + value % 64 + 1);
            for (std::size_t i = at; i < end; ++i) {
                bytes[i] = '\0';
                zeroed[i] = true;
            }
        } else if (kind == 1) {
            if (at + 4 <= bytes.size()) {
                testing::putword(bytes, at, value);
                written = true;
            }
        } else {
            cut = std::min(cut, at);
        }
    }
    bytes.resize(cut);

    const Delivered full = readall(bytes, false);
    checkheadersonly(full, readall(bytes, true));
    if (written) return;

    // What the file holds undamaged: the kept messages, then the deleted
    // ones as their free chains hold them.
    std::vector<std::string> expected;
    std::vector<bool> safe;
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < messages.size(); ++i) {
            if (messages[i].deleted != (pass == 1)) continue;
            const std::string text = pass ? testing::deletedtext(messages[i].text) : messages[i].text;
            if (text.empty()) continue;  // an empty message is nothing to deliver
            bool untouched = true;
            for (const std::uint32_t block : layout.blocks[i]) {
                if (block + testing::dbxblock > cut) untouched = false;
                for (std::size_t k = block; k < block + testing::dbxblock && k < zeroed.size() && untouched;
                     ++k)
                    if (zeroed[k]) untouched = false;
            }
            expected.push_back(text);
            safe.push_back(untouched);
        }
    if (ops == 0) {
        FUZZ_CHECK(!full.failed, "a failure reading an undamaged file");
        FUZZ_CHECK(full.texts == expected, "an undamaged file gave " + std::to_string(full.texts.size()) +
                                               " messages, not the " + std::to_string(expected.size()) +
                                               " written, or not the same");
        FUZZ_CHECK(full.damaged == 0, "damage counted in an undamaged file");
        return;
    }
    if (full.failed) return;  // the header itself was cut or zeroed
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!safe[i]) continue;
        const auto copies = std::count(full.texts.begin(), full.texts.end(), expected[i]);
        FUZZ_CHECK(copies == 1, "an untouched message came back " + std::to_string(copies) +
                                    " times: " + show(expected[i].substr(0, 60)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    if (mode & 1) {
        structured(Reader{data + 1, size - 1});
        return 0;
    }
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((mode & 2) && bytes.size() >= 8) {
        static const unsigned char magic[8] = {0xcf, 0xad, 0x12, 0xfe, 0xc5, 0xfd, 0x74, 0x6f};
        std::memcpy(bytes.data(), magic, sizeof magic);
    }
    const Delivered full = readall(bytes, false);
    checkheadersonly(full, readall(bytes, true));
    return 0;
}
