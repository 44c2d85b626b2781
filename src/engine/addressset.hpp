#pragma once
// The addresses kept so far in a run, for the doubles test. All texts live in
// one buffer and the table holds only small records, so a lookup touches
// little memory, growing rehashes records rather than strings, and freeing
// the whole set at the end of a run is immediate.

#include "common/addresshash.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellacot {

class AddressSet {
public:
    bool contains(std::string_view address) const { return contains(address, addresshash(address)); }
    // Adds the address unless it is there already.
    void insert(std::string_view address) { insert(address, addresshash(address)); }
    // The same with the address's addresshash worked out already.
    bool contains(std::string_view address, std::uint32_t hash) const;
    void insert(std::string_view address, std::uint32_t hash);
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::uint64_t offset;
        std::uint32_t length;
        std::uint32_t hash;
    };
    // The slot that holds the address, or the empty slot where it would go.
    std::size_t find(std::string_view address, std::uint32_t hash) const;
    void grow();

    std::string texts_;
    std::vector<Entry> entries_;
    // 0 = empty, else the hash in the high half and the index into entries_ + 1 in the low.
    std::vector<std::uint64_t> slots_;
};

}  // namespace pellacot
