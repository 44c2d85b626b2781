// Feeds Outlook data files (.pst/.ost) and saved Outlook messages (.msg) to
// their readers and checks what they deliver.
//
// Input: byte 0 chooses the form of the rest.
//   bit 0 clear: the rest is the file itself, read as a .msg when bit 1 is
//                set, else as a .pst
//   bit 2 set:   no search for deleted items (it reads the whole file, and
//                would take most of the time of every run)
//   bit 0 set:   byte 1 picks one of the real archives of the tests (a .msg
//                is read as one), and the rest damages it, in ops of 9 bytes
//                (kind, offset, value; little-endian):
//                  kind % 3 == 0  zero value % 4096 + 1 bytes at offset % size
//                  kind % 3 == 1  write the word value at offset % size
//                  kind % 3 == 2  cut the file at offset % size
// The libraries read the files; a crash or a hang in them counts as much as
// one of ours. Properties, always: the reading ends, in fewer pulls than the
// file could hold items; progress never goes back and ends at the total;
// at most one failure, with a text naming the file; every address handed
// out is lower-case and has an '@'. A real archive left undamaged reads as
// from its file.

#include "fuzzsupport.hpp"
#include "mail/msgsource.hpp"
#include "mail/pstsource.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace pellacot;
using pellacotfuzz::Reader;

namespace {

const std::vector<std::string> archives = {
    "testPST_variousBodyTypes.pst", "dist-list.pst",
    "200-recipients.pst",           "testMSG.msg",
    "testMSG_chinese.msg",          "qwerty_2-with_custom_properties.msg"};

std::string archivepath(const std::string& file) { return std::string(PELLACOT_ARCHIVES) + "/" + file; }

const std::string& archive(std::size_t i) {
    static std::vector<std::string> bytes = [] {
        std::vector<std::string> all;
        for (const std::string& file : archives) {
            all.push_back(pellacotfuzz::readfile(archivepath(file)));
            FUZZ_CHECK(!all.back().empty(), "cannot read the real archive " + file);
        }
        return all;
    }();
    return bytes[i];
}

std::vector<std::string> readall(mail::ArchiveSource& source, std::size_t size, const std::string& name) {
    std::vector<std::string> items;
    std::int64_t last = 0;
    int failures = 0;
    const std::size_t maxpulls = size / 16 + 64;
    for (std::size_t pulls = 0;; ++pulls) {
        FUZZ_CHECK(pulls <= maxpulls, "more pulls than the file could hold items: " + std::to_string(pulls));
        const mail::PulledItem p = source.next();
        FUZZ_CHECK(source.consumed() >= last, "progress went back");
        FUZZ_CHECK(source.consumed() <= source.total(), "progress beyond the total");
        last = source.consumed();
        if (p.kind == mail::PulledItem::Kind::end) break;
        if (p.kind == mail::PulledItem::Kind::failure) {
            FUZZ_CHECK(++failures == 1, "a second failure");
            FUZZ_CHECK(p.error.find(name) != std::string::npos, "a failure not naming the file: " + p.error);
            continue;
        }
        FUZZ_CHECK(p.item != nullptr, "an item without its record");
        std::string summary = p.item->folder;
        for (const mail::FoundAddress& a : p.item->addresses.addresses) {
            FUZZ_CHECK(a.address.find('@') != std::string::npos, "an address without '@': " + a.address);
            FUZZ_CHECK(
                std::none_of(a.address.begin(), a.address.end(), [](char c) { return c >= 'A' && c <= 'Z'; }),
                "an address not lower-cased: " + a.address);
            summary += " " + a.address + " " + a.name;
        }
        FUZZ_CHECK(p.item->unresolved >= 0, "a negative count of unresolved addressees");
        items.push_back(summary);
    }
    FUZZ_CHECK(source.next().kind == mail::PulledItem::Kind::end, "something after the end");
    FUZZ_CHECK(source.consumed() == source.total(), "progress did not reach the total");
    return items;
}

// The items of bytes, or nothing when the reader refuses them (with a reason).
std::vector<std::string> readbytes(const std::string& bytes, bool msg, bool recover, bool& opened) {
    const std::string name = msg ? "fuzz.msg" : "fuzz.pst";
    std::string why;
    std::unique_ptr<mail::ArchiveSource> source;
    if (msg) {
        source = mail::MsgSource::open(bytes, why, name);
    } else {
        source = mail::PstSource::open(bytes, {recover}, why, name);
    }
    opened = source != nullptr;
    if (!source) {
        FUZZ_CHECK(why.find(name) != std::string::npos, "a refusal not naming the file: " + why);
        return {};
    }
    FUZZ_CHECK(source->total() == static_cast<std::int64_t>(bytes.size()), "total is not the size");
    return readall(*source, bytes.size(), name);
}

void damaged(Reader in, bool recover) {
    const std::size_t which = in.byte() % archives.size();
    const bool msg = archives[which].ends_with(".msg");
    std::string bytes = archive(which);
    int ops = 0;
    while (in.n >= 9 && ops < 16 && !bytes.empty()) {
        ++ops;
        const std::uint8_t kind = in.byte() % 3;
        const std::size_t at = in.word() % bytes.size();
        const std::uint32_t value = in.word();
        if (kind == 0) {
            std::fill(
                bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + value % 4096 + 1)),
                '\0');
        } else if (kind == 1) {
            for (int i = 0; i < 4 && at + static_cast<std::size_t>(i) < bytes.size(); ++i)
                bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
        } else {
            bytes.resize(at);
        }
    }
    bool opened = false;
    const std::vector<std::string> items = readbytes(bytes, msg, recover, opened);
    if (ops > 0) return;
    FUZZ_CHECK(opened, "an undamaged real archive was refused: " + archives[which]);
    std::string why;
    std::unique_ptr<mail::ArchiveSource> fromfile;
    if (msg) {
        fromfile = mail::MsgSource::open(archivepath(archives[which]), why);
    } else {
        fromfile = mail::PstSource::open(archivepath(archives[which]), {recover}, why);
    }
    FUZZ_CHECK(fromfile != nullptr, why);
    FUZZ_CHECK(readall(*fromfile, bytes.size(), archives[which]) == items,
               "the real archive reads otherwise from memory: " + archives[which]);
}

}  // namespace

// libolecf and libpff lose some of what they allocate while reading a
// damaged file (a sector table cut short); that is theirs to fix, and
// would hide any leak of ours behind it if it stopped the run.
extern "C" const char* __lsan_default_suppressions() { return "leak:libolecf.so\nleak:libpff.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const bool recover = (mode & 4) == 0;
    if (mode & 1) {
        damaged(Reader{data + 1, size - 1}, recover);
        return 0;
    }
    bool opened = false;
    readbytes(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), (mode & 2) != 0, recover,
              opened);
    return 0;
}
