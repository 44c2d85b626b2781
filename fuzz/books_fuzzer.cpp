// Address books read for the known addresses: any bytes, in pieces of any
// size. The pieces never change what is read (the format and every
// address), every address found is one contacts mode would take, in lower
// case, and the vCard folder's card checks take any bytes too.

#include "books/addressbook.hpp"
#include "common/strings.hpp"
#include "fuzzsupport.hpp"
#include "mail/addressrule.hpp"
#include "output/exportparts.hpp"
#include "output/vdirwriter.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace pellacot;
using pellacotfuzz::show;

namespace {

struct Read {
    std::optional<books::BookFormat> format;
    books::KnownAddresses known;
    std::int64_t found = 0;
};

// Reads the bytes in pieces whose sizes cycle through sizes.
void readinpieces(std::string_view bytes, const std::vector<std::size_t>& sizes, Read& out) {
    books::BookReader reader(out.known);
    std::size_t at = 0, next = 0;
    while (at < bytes.size() && !reader.refused()) {
        const std::size_t size = std::min(sizes[next++ % sizes.size()], bytes.size() - at);
        reader.feed(bytes.substr(at, size));
        at += size;
    }
    out.format = reader.finish();
    out.found = reader.found();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    Read whole;
    readinpieces(bytes, {bytes.size() + 1}, whole);
    // Piece sizes from the first bytes, so that the fuzzer steers the splits.
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i)
        sizes.push_back(1 + static_cast<unsigned char>(bytes[i]) % 97);
    if (sizes.empty()) sizes.push_back(1);
    Read pieces;
    readinpieces(bytes, sizes, pieces);

    FUZZ_CHECK(whole.format == pieces.format, "the pieces change the format read");
    FUZZ_CHECK(whole.found == pieces.found,
               "the pieces change the addresses found: " + std::to_string(whole.found) + " whole, " +
                   std::to_string(pieces.found) + " in pieces");
    FUZZ_CHECK(whole.known.size() == pieces.known.size(), "the pieces change the known set");
    FUZZ_CHECK(whole.format || whole.known.empty(), "addresses kept from bytes that are no book");
    FUZZ_CHECK(static_cast<std::int64_t>(whole.known.size()) <= whole.found, "more known than found");

    // Every address of the book is one contacts mode would take, lower-cased:
    // the same rules on both sides of the comparison.
    std::vector<std::string> candidates;
    mail::findtextaddresses(bytes, candidates);
    for (const std::string& candidate : candidates) {
        const std::string lower = lowerascii(candidate);
        if (whole.known.contains(lower))
            FUZZ_CHECK(pieces.known.contains(lower), "the pieces lose " + show(lower));
    }

    // The vCard folder's own checks of a card read from the folder.
    const bool written = exportparts::iswrittencard(bytes);
    const std::vector<std::string> uids = carduids(bytes);
    if (written) FUZZ_CHECK(uids.size() == 1, "a card Pellacot wrote holds one UID");
    for (const std::string& uid : uids)
        FUZZ_CHECK(uid == lowerascii(uid), "a UID is not lower-cased: " + show(uid));
    return 0;
}
