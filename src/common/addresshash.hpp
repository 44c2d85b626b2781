#pragma once
// The hash the tables of addresses file them under (the doubles set, the
// contact table). One function for all, so that the thread which reads an
// address hashes it once and the tables on the deciding thread only look
// it up.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace pellacot {

namespace addresshashing {
inline std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}
}  // namespace addresshashing

// Eight bytes a step, each folded in with a 128-bit multiply: addresses are
// a few dozen bytes, and a byte-by-byte hash was a tenth of a run.
inline std::uint32_t addresshash(std::string_view s) {
    using addresshashing::mix;
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        h = mix(h ^ word, 0xA0761D6478BD642Full);
    }
    std::uint64_t last = 0;
    if (s.size() > i) std::memcpy(&last, s.data() + i, s.size() - i);
    h = mix(h ^ last, 0xE7037ED1A0B428DBull);
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace pellacot
