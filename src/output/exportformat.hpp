#pragma once
// The address-book formats contacts can be exported in, with what the
// command line and the save dialog need to know about each: its name, its
// usual file extension and a short label for a list of file types.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pellacot {

enum class ExportFormat {
    lines,           // one address a line
    vcard,           // vCard 3.0, one card per contact
    csvthunderbird,  // CSV with Thunderbird's own columns
    csvgoogle,       // CSV with Google Contacts' own columns
    csvoutlook,      // CSV with Outlook's own columns
    mutt,            // mutt alias lines
    json             // JSON Lines, one object per contact
};

// Every format, in the order lists show them.
std::span<const ExportFormat> exportformats();

// The name the command line takes: "lines", "vcard", "csv-thunderbird",
// "csv-google", "csv-outlook", "mutt", "json".
std::string_view exportformatname(ExportFormat format);

// Every name, joined by ", ", for a message that lists the choices.
std::string exportformatnames();

// The format of that name (ASCII letters in any case); nothing for any other text.
std::optional<ExportFormat> parseexportformat(std::string_view name);

// The usual file extension, dot included (".vcf").
std::string_view exportextension(ExportFormat format);

// A short label for a list of file types ("vCard 3.0").
std::string_view exportlabel(ExportFormat format);

// The label with the extension's pattern, as a file dialog's filter
// wants it: "vCard 3.0 (*.vcf)".
std::string exportfilter(ExportFormat format);

}  // namespace pellacot
