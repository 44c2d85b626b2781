/*
 * A set of address strings built on open addressing with linear probing. Each slot packs an
 * entry's hash and its index plus one, and find probes from hash & mask until it reaches an empty
 * slot or a match. Insert grows the table before probing, so it is never more than half full and
 * every probe ends. Grow rebuilds only the slots, from the entries alone.
 */
#include "engine/addressset.hpp"

namespace pellacot {

std::size_t AddressSet::find(std::string_view address, std::uint32_t hash) const {
    // The slot count is 1024 doubled, always a power of two, so this mask wraps indices.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == 0) return i;
        // The slot holds the hash: only a likely match touches the entry and its text.
        if (static_cast<std::uint32_t>(slot >> 32) != hash) continue;
        const Entry& e = entries_[static_cast<std::uint32_t>(slot) - 1];
        if (e.length == address.size() && std::string_view(texts_).substr(e.offset, e.length) == address)
            return i;
    }
}

bool AddressSet::contains(std::string_view address, std::uint32_t hash) const {
    // An empty table has no slots, so find must not run: its mask would wrap to the largest
    // size_t.
    return !slots_.empty() && slots_[find(address, hash)] != 0;
}

void AddressSet::insert(std::string_view address, std::uint32_t hash) {
    // Growing must come before find, which returns a slot position that growing would move. For
    // example, the 513th entry gives 1026 > 1024, so the table grows to 2048.
    if ((entries_.size() + 1) * 2 > slots_.size()) grow();
    const std::size_t i = find(address, hash);
    if (slots_[i] != 0) return;
    entries_.push_back({texts_.size(), static_cast<std::uint32_t>(address.size()), hash});
    texts_.append(address);
    // The entry count after push_back is index + 1, so a filled slot is never 0.
    slots_[i] = (static_cast<std::uint64_t>(hash) << 32) | entries_.size();
}

void AddressSet::grow() {
    slots_.assign(slots_.empty() ? 1024 : slots_.size() * 2, 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t n = 0; n < entries_.size(); ++n) {
        std::size_t i = entries_[n].hash & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        // Entries are distinct already, so placing them needs no text comparison.
        slots_[i] = (static_cast<std::uint64_t>(entries_[n].hash) << 32) | (n + 1);
    }
}

}  // namespace pellacot
