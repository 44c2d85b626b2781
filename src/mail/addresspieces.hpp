#pragma once
// How much of an address field GMime is given at once.
//
// GMime parses a group within a group by recursion, one level per group, so
// a header of a hundred thousand "g:" would exhaust the stack. Every level
// opens at a colon of its own: a text with at most maxcolons colons cannot
// nest deeper, whatever GMime makes of its quotes, comments and angle
// brackets (an unclosed one means nothing to GMime, but would hide the
// colons from any reckoning of ours that believed it). GMime also builds an
// object for every address of the text, so a very long value is handed to it
// a piece at a time.

#include <cstddef>
#include <string_view>
#include <vector>

namespace pellacot::mail {

// Groups do not nest in mail at all, and colons are rare: a list of names
// like "Sales: Jane" runs out of room long before this many.
inline constexpr std::size_t maxcolons = 256;

// Much longer than any address field of real mail.
inline constexpr std::size_t piecebytes = 64 << 10;

// Whether GMime may read the value in one call, as every field of real mail.
bool fitsonecall(std::string_view value);

struct AddressPieces {
    // Consecutive stretches of the value, each whole addresses with their
    // separators, each one call's worth.
    std::vector<std::string_view> pieces;
    // An address with more than maxcolons colons was left out.
    bool leftout = false;
};

// Cuts a value between its addresses: after commas and semicolons outside
// quoted strings, comments and angle brackets. A stretch without such a
// place longer than piecebytes is cut at its last blank, comma or semicolon,
// else where it reaches piecebytes.
void cutaddresses(std::string_view value, AddressPieces& out);

}  // namespace pellacot::mail
