#pragma once
// The pieces of each export format, in UTF-8; ExportWriter puts them
// together and converts the encoding.

#include "common/contact.hpp"
#include "output/exportformat.hpp"

#include <set>
#include <string>
#include <string_view>

namespace pellacot::exportparts {

// vCard 3.0: one whole card, CR LF line ends, long lines folded.
void appendvcard(const Contact& contact, std::string& out);
// The card of a vdir folder: the same card with the product that wrote it
// (PRODID) and, last, X-PELLACOT-DIGEST, the SHA-1 of the card's other
// bytes. A card whose digest still matches is one Pellacot wrote and
// nobody changed since: only such a card is ever replaced.
void appendvdircard(const Contact& contact, std::string& out);
inline constexpr std::string_view vdirproduct = "-//Pellacot//Pellacot//EN";
inline constexpr std::string_view digestproperty = "X-PELLACOT-DIGEST:";
// Whether the bytes are exactly such a card.
bool iswrittencard(std::string_view bytes);
// A text value with backslash, comma, semicolon and line breaks escaped.
std::string vcardtext(std::string_view utf8);
// The content line folded at 75 octets, between characters and escapes, and ended with CR LF.
void appendfolded(std::string_view line, std::string& out);

// CSV presets: the header row and one row, both ended with CR LF.
void appendcsvheader(ExportFormat format, std::string& out);
void appendcsvrow(ExportFormat format, const Contact& contact, std::string& out);
// The field as RFC 4180 wants it: in double quotes, inner quotes doubled,
// when it holds a comma, a quote, a line break or white space at either end.
std::string csvfield(std::string_view text);

// mutt: "alias key "Name" <address>" and a line feed. Keys are unique
// among those in used, which the new key joins.
void appendmutt(const Contact& contact, std::set<std::string>& used, std::string& out);
// The alias key for an address, unique among used (which it does not join).
std::string muttkey(std::string_view address, const std::set<std::string>& used);

// abook: the file's start ("[format]" section), then one numbered section
// per contact. Lines end with a line feed only: abook keeps a carriage
// return as part of the value.
void appendabookstart(std::string& out);
void appendabook(const Contact& contact, std::size_t number, std::string& out);

// JSON Lines: one object and a line feed.
void appendjson(const Contact& contact, std::string& out);
// The text as a JSON string, quotes included.
std::string jsonstring(std::string_view text);

}  // namespace pellacot::exportparts
