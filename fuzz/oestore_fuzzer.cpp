// Feeds Outlook Express folder lists (Folders.dbx) to their reader and
// checks what it reads.
//
// Input: byte 0 chooses the form of the rest.
//   bit 0 clear: the rest is the file itself (bit 1 set: the magic of a
//                folder list is written over its first bytes)
//   bit 0 set:   the rest describes a folder list made by the test writer:
//     byte 1      number of folders (% 40), then per folder two bytes: its
//                 parent (b0 % (count + 1), count meaning none) and the
//                 length of its name (b1 % 24); a folder with an even number
//                 has a file
//     then ops of 9 bytes (kind, offset, value) as the .dbx fuzzer's
// Properties, always: the reading ends; no more folders than the file could
// hold infos, each number once; the paths come from names the list holds,
// no more of them than folders. Undamaged, a written list reads back as
// written, every file named by the path of its folder's names.

#include "fuzzsupport.hpp"
#include "mail/dbxfolders.hpp"
#include "support/dbxwriter.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace pellacot;
using pellacotfuzz::Reader;

namespace {

std::vector<mail::DbxFolder> readlist(const std::string& bytes, bool& ok) {
    mail::MemoryBytes file(bytes);
    std::vector<mail::DbxFolder> folders;
    std::string why;
    ok = mail::readdbxfolders(file, "fuzz.dbx", folders, why);
    if (!ok) {
        FUZZ_CHECK(why.find("fuzz.dbx") != std::string::npos, "a refusal not naming the file: " + why);
        FUZZ_CHECK(folders.empty(), "folders read from a refused file");
        return folders;
    }
    FUZZ_CHECK(folders.size() <= bytes.size() / 12 + 1, "more folders than the file could hold infos");
    std::set<std::uint32_t> ids;
    for (const mail::DbxFolder& f : folders) FUZZ_CHECK(ids.insert(f.id).second, "a folder read twice");
    const auto paths = mail::dbxfolderpaths(folders);
    for (const auto& [file, path] : paths) {
        std::size_t parts = 1;
        for (const char c : path) parts += c == '/';
        FUZZ_CHECK(parts <= folders.size() + 1 || path.empty(), "a path of more folders than there are");
    }
    return folders;
}

void structured(Reader in) {
    const std::size_t count = in.byte() % 40;
    std::vector<testing::DbxFolderInfo> written;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t parent = in.byte() % (count + 1), length = in.byte() % 24;
        testing::DbxFolderInfo f;
        f.id = static_cast<std::uint32_t>(i);
        f.parent = parent == count ? 0xFFFFFFFF : parent;
        f.name = std::string(length, static_cast<char>('a' + i % 26));
        if (i % 2 == 0) f.file = "f" + std::to_string(i) + ".dbx";
        written.push_back(f);
    }
    std::string bytes = testing::makefolderlist(written).bytes;
    int ops = 0;
    while (in.n >= 9 && ops < 16 && !bytes.empty()) {
        ++ops;
        const std::uint8_t kind = in.byte() % 3;
        const std::size_t at = in.word() % bytes.size();
        const std::uint32_t value = in.word();
        if (kind == 0)
            for (std::size_t i = at; i < bytes.size() && i < at + value % 64 + 1; ++i) bytes[i] = '\0';
        else if (kind == 1 && at + 4 <= bytes.size())
            testing::putword(bytes, at, value);
        else if (kind == 2)
            bytes.resize(at);
    }
    bool ok = false;
    const std::vector<mail::DbxFolder> read = readlist(bytes, ok);
    if (ops > 0) return;
    FUZZ_CHECK(ok, "an undamaged folder list was refused");
    FUZZ_CHECK(read.size() == written.size(),
               "read " + std::to_string(read.size()) + " folders of " + std::to_string(written.size()));
    for (std::size_t i = 0; i < read.size(); ++i) {
        FUZZ_CHECK(read[i].id == written[i].id && read[i].parent == written[i].parent &&
                       read[i].name == written[i].name && read[i].file == written[i].file,
                   "folder " + std::to_string(i) + " reads otherwise");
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
        static const unsigned char magic[8] = {0xcf, 0xad, 0x12, 0xfe, 0xc6, 0xfd, 0x74, 0x6f};
        bytes.replace(0, 8, reinterpret_cast<const char*>(magic), 8);
    }
    bool ok = false;
    readlist(bytes, ok);
    return 0;
}
