#pragma once
// Names and other texts from mail as valid UTF-8, and UTF-8 in Windows-1252.
//
// Mail headers may hold anything, including bytes that are not UTF-8 at all
// (a name in Latin-1 or Windows-1252 that nobody labelled). Every name the
// program shows or writes is first made valid UTF-8 here, one way for all:
// the bytes are read as Windows-1252, which recovers the Latin text the
// sender wrote, where a replacement character would lose it.

#include <optional>
#include <string>
#include <string_view>

namespace pellacot {

// The text as valid UTF-8. Well-formed UTF-8 sequences stay as they are;
// every other byte is read as Windows-1252 (where stray 8-bit bytes in mail
// headers usually come from), its five unassigned bytes as the C1 control
// of the same number. No byte is dropped.
std::string repairutf8(std::string_view text);

// Appends the code point c (below 0x110000) to out as UTF-8.
void appendutf8(std::string& out, char32_t c);

// The UTF-8 text in Windows-1252, or nothing when one of its characters has
// no place there (or the text is no UTF-8).
std::optional<std::string> towindows1252(std::string_view utf8);

}  // namespace pellacot
