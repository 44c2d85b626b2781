#pragma once
// The address test on a whole lower-cased token: every byte one an address
// may hold, and the address shape. The scan applies the same rules as it
// reads, byte by byte; the tests and the scanner fuzzer hold what it hands
// out against this.

#include "engine/tokenizer.hpp"

#include <string_view>

namespace pellacot::testing {

inline bool isaddress(std::string_view s) {
    for (const char c : s)
        if (scanbytes::classof(c) != scanbytes::addressbyte) return false;
    return isaddressshape(s);
}

}  // namespace pellacot::testing
