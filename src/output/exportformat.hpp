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
    vdir,            // a folder of vCard 3.0 files, one card a file, named by its UID
    csvthunderbird,  // CSV with Thunderbird's own columns
    csvgoogle,       // CSV with Google Contacts' own columns
    csvoutlook,      // CSV with Outlook's own columns
    mutt,            // mutt alias lines
    abook,           // abook's own addressbook file
    json             // JSON Lines, one object per contact
};

// Every format, in the order lists show them.
std::span<const ExportFormat> exportformats();

// The name the command line takes: "lines", "vcard", "vdir", "csv-thunderbird",
// "csv-google", "csv-outlook", "mutt", "abook", "json".
std::string_view exportformatname(ExportFormat format);

// Every name, joined by ", ", for a message that lists the choices.
std::string exportformatnames();

// The format of that name (ASCII letters in any case); nothing for any other text.
std::optional<ExportFormat> parseexportformat(std::string_view name);

// Whether the format is written as a folder of files rather than one file.
bool exportsfolder(ExportFormat format);

// The usual file extension, dot included (".vcf"); empty for a folder and
// for abook, whose file is usually called "addressbook".
std::string_view exportextension(ExportFormat format);

// A short label for a list of file types ("vCard 3.0").
std::string_view exportlabel(ExportFormat format);

// The label with the extension's pattern, as a file dialog's filter
// wants it: "vCard 3.0 (*.vcf)".
std::string exportfilter(ExportFormat format);

}  // namespace pellacot
