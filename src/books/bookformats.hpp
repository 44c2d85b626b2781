#pragma once
// The readers of each address-book format, fed UTF-8 text a piece at a time
// (any split), each handing every address it finds to a callback. Used by
// addressbook.cpp, which tells the formats apart.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace pellacot::books {

// A found address, lower-cased and valid by contacts mode's rules.
using FoundAddress = std::function<void(std::string_view address)>;

// The longest part of a line or field any reader keeps: a value holding an
// address is never near this long, and a longer one (a photo in a card, a
// note in a CSV cell) is of no interest beyond its start.
inline constexpr std::size_t keptlength = 64 * 1024;

class FormatReader {
public:
    virtual ~FormatReader() = default;
    virtual void feed(std::string_view text) = 0;
    virtual void finish() = 0;
};

// vCard 2.1, 3.0 and 4.0: the EMAIL properties (with or without a group),
// folded lines joined, quoted-printable values decoded.
std::unique_ptr<FormatReader> vcardreader(FoundAddress found);

// CSV: where the e-mail columns are, told by the header record.
struct CsvLayout {
    char delimiter = ',';
    std::vector<std::size_t> columns;  // the e-mail columns, by position
};
// The layout of a header record (its text without the line end, quotes and
// all), when one of its column names says e-mail: Thunderbird's "Primary
// Email", Google's "E-mail 1 - Value", Outlook's "E-mail Address" and any
// other column whose name holds "mail" or "courriel". Comma, semicolon
// (spreadsheets where the comma is the decimal sign) and tab are tried.
std::optional<CsvLayout> csvlayout(std::string_view header);
// RFC 4180 records (quoted fields with line breaks and doubled quotes),
// read leniently; the first record is the header.
std::unique_ptr<FormatReader> csvreader(CsvLayout layout, FoundAddress found);

// mutt alias lines: "alias [-group NAME]... KEY ADDRESS-LIST", continued
// with a backslash at the line end, mutt's escapes undone, comments left out.
std::unique_ptr<FormatReader> muttreader(FoundAddress found);

// abook's own file: the "email" keys of its numbered sections.
std::unique_ptr<FormatReader> abookreader(FoundAddress found);

// One address a line (Pellacot's own lists); other lines are passed over.
std::unique_ptr<FormatReader> listreader(FoundAddress found);

}  // namespace pellacot::books
