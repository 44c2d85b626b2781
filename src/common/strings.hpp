#pragma once
// Small text helpers shared by the windows, the run and the file formats.
// All texts are byte strings; only ASCII letters are ever case-folded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellacot {

// Shortens a text from the left for a menu caption: "..." plus the last
// (limit - 3) characters when it is longer than limit; "..." alone for a limit of 3 or less.
std::string abbreviate(std::string_view text, std::uint16_t limit);

// 1-based start of the last occurrence of sub in text; 0 when absent or sub is empty.
std::size_t lastpos(std::string_view sub, std::string_view text);

// 'A'..'Z' to 'a'..'z'; every other byte unchanged.
char lowerascii(char c);
std::string lowerascii(std::string_view text);
bool equalsnocase(std::string_view a, std::string_view b);

// A whole decimal number, optionally signed, nothing else around it.
std::optional<long long> parsedecimal(std::string_view text);

// A whole number as the settings file and the limit files hold them:
// optional leading spaces, an optional sign, decimal digits, or hexadecimal
// digits after "$", "x", "X", "0x" or "0X". The value must fit in 32 bits signed.
std::optional<std::int32_t> parseint32(std::string_view text);

// How many characters of a user's text a message echoes: enough to tell what
// it was, never a screenful (a value can be megabytes long).
inline constexpr std::size_t echolimit = 80;

// The text as it is when it has at most limit characters; otherwise its first
// limit - 1 characters followed by "…" (limit characters in all; "" for a
// limit of 0). Characters are UTF-8 sequences and a cut never splits one; a
// byte that starts no valid sequence counts as one character.
std::string cuttext(std::string_view text, std::size_t limit = echolimit);

}  // namespace pellacot
