#pragma once
// A folder of vCard files, one card a file named by its UID, as khard,
// vdirsyncer and Evolution keep an address book (a "vdir").
//
// The folder may already be someone's address book. A card is written as
// UID.vcf, each through the safe replace of textfile.hpp, so a run stopped
// at any point leaves only whole cards. A card whose UID the folder already
// holds is replaced only when it is a card Pellacot wrote and nobody changed
// since (exportparts::iswrittencard); every other file is left as it is,
// and nothing is ever deleted.

#include "common/contact.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pellacot {

struct VdirCounts {
    std::int64_t added = 0;      // new cards
    std::int64_t updated = 0;    // Pellacot's own cards written anew
    std::int64_t unchanged = 0;  // Pellacot's own cards that already said the same
    std::int64_t kept = 0;       // a card or file of someone else held the UID or the name: left as it is
};

class VdirWriter {
public:
    // Makes the folder when it is missing (its parent must exist) and reads
    // the UIDs of the cards in it. False, with the reason, when the folder
    // cannot be made or listed or a card in it cannot be read.
    bool open(const std::string& folder, std::string& why);

    enum class Written { added, updated, unchanged, kept, failed };
    // Writes the contact's card. failed: the card's file could not be
    // written (failedpath names it); the folder holds no part of it.
    Written write(const Contact& contact);

    const VdirCounts& counts() const { return counts_; }
    const std::string& failedpath() const { return failedpath_; }

private:
    struct Card {
        std::string path;
        bool written = false;  // by Pellacot, unchanged since
    };
    std::string folder_;
    std::unordered_map<std::string, Card> cards_;  // by lower-cased UID
    VdirCounts counts_;
    std::string failedpath_;
};

// The UIDs of the cards in a vCard text, lower-cased (folded lines joined).
std::vector<std::string> carduids(std::string_view text);

}  // namespace pellacot
