#pragma once
// Text helpers the export writers share: turning any bytes into valid UTF-8
// and UTF-8 into Windows-1252 (common/charsets), making control characters
// visible, splitting a display name into given and family name, and dates
// in ISO 8601.
//
// Names come from mail headers and may hold anything, including bytes that
// are not UTF-8 at all (a header in Latin-1 that nobody labelled). Every
// writer first turns a name into valid UTF-8 without dropping a byte.

#include "common/charsets.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellacot {

// How control characters of a name are shown where a format cannot carry
// them raw: as the matching symbol of the Unicode block "Control Pictures"
// (NUL as U+2400, ..., DEL as U+2421), which keeps which character it was.
enum class ControlKeep {
    none,      // every C0 control and DEL becomes a picture
    tab,       // TAB stays, the rest become pictures
    tabbreaks  // TAB, CR and LF stay, the rest become pictures
};
std::string showcontrols(std::string_view utf8, ControlKeep keep);

// A display name split for the given-name and family-name fields of an
// address book. Both empty when the name cannot be split sensibly and is
// not a person's name at all (empty, or an address).
struct NameParts {
    std::string given;
    std::string family;
};
// "Last, First" and "First Last" are split; nobiliary particles stay with
// the family name ("Ludwig van Beethoven"), a generational suffix too
// ("John Smith Jr."); a single word or a name without spaces (many CJK
// names) is kept whole as the given name; one pair of quotes around the
// whole name is dropped.
NameParts splitname(std::string_view name);

// True when the name is an e-mail address rather than a person's name.
bool isaddresslike(std::string_view name);

// Whether a spreadsheet opening a CSV file would take a cell of this text
// for a formula, and run it (a link, a command through DDE): it starts with
// '=', '+', '-', '@', a tab or a carriage return.
bool startslikeformula(std::string_view text);

// The text as a CSV cell must hold it for a spreadsheet to show it as text:
// one that starts like a formula gets a leading apostrophe, which a
// spreadsheet reads as "text follows" and does not show; any other text
// stays as it is.
std::string spreadsheettext(std::string_view text);

// Seconds since 1970-01-01 UTC as "YYYY-MM-DDTHH:MM:SSZ"; years outside
// 0000..9999 in the expanded form with a sign ("+10000-01-01T00:00:00Z",
// "-0001-12-31T23:59:59Z").
std::string isoutc(std::int64_t seconds);

}  // namespace pellacot
