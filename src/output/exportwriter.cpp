#include "output/exportwriter.hpp"

#include "output/exportparts.hpp"
#include "output/exporttext.hpp"
#include "output/outputfile.hpp"

#include <stdexcept>

namespace pellacot {
namespace {

constexpr std::string_view bom = "\xEF\xBB\xBF";

bool iscsv(ExportFormat format) {
    return format == ExportFormat::csvthunderbird || format == ExportFormat::csvgoogle ||
           format == ExportFormat::csvoutlook;
}

}  // namespace

ExportEncoding defaultexportencoding(ExportFormat format) {
    // Thunderbird guesses the encoding of a CSV file unless it starts with a
    // byte-order mark; Google Contacts starts its own exports with one; for
    // Outlook it is the fallback where Windows-1252 cannot hold a name.
    return iscsv(format) ? ExportEncoding::utf8bom : ExportEncoding::utf8;
}

ExportEncoding exportencoding(ExportFormat format, std::span<const Contact> contacts) {
    if (format != ExportFormat::csvoutlook) return defaultexportencoding(format);
    // Outlook exports in the Windows "ANSI" code page (Windows-1252 on
    // Western systems) and every version imports it, so it is used whenever
    // every row fits. Otherwise UTF-8 with a byte-order mark keeps every
    // character; an Outlook that does not take the mark as such reads it as
    // part of the first column name, "Title", which stays empty anyway.
    std::string row;
    for (const auto& contact : contacts) {
        row.clear();
        exportparts::appendcsvrow(format, contact, row);
        if (!towindows1252(row)) return defaultexportencoding(format);
    }
    return ExportEncoding::windows1252;
}

ExportWriter::ExportWriter(ExportFormat format) : ExportWriter(format, defaultexportencoding(format)) {}

ExportWriter::ExportWriter(ExportFormat format, ExportEncoding encoding)
    : format_(format), encoding_(encoding) {
    if (!iscsv(format) && encoding != ExportEncoding::utf8)
        throw std::invalid_argument(std::string(exportformatname(format)) + " files are UTF-8 only");
}

void ExportWriter::begin(std::string& out) {
    if (encoding_ == ExportEncoding::utf8bom) out += bom;
    if (iscsv(format_)) exportparts::appendcsvheader(format_, out);  // the column names are ASCII
    if (format_ == ExportFormat::abook) exportparts::appendabookstart(out);
}

bool ExportWriter::add(const Contact& contact, std::string& out) {
    switch (format_) {
        case ExportFormat::lines:
            AddressLines::unixlines().add(contact.address, out);
            return true;
        case ExportFormat::vcard:
            exportparts::appendvcard(contact, out);
            return true;
        case ExportFormat::vdir:
            exportparts::appendvdircard(contact, out);
            return true;
        case ExportFormat::mutt:
            exportparts::appendmutt(contact, muttkeys_, out);
            return true;
        case ExportFormat::abook:
            exportparts::appendabook(contact, abooknumber_++, out);
            return true;
        case ExportFormat::json:
            exportparts::appendjson(contact, out);
            return true;
        default:
            break;
    }
    std::string row;
    exportparts::appendcsvrow(format_, contact, row);
    if (encoding_ == ExportEncoding::windows1252) {
        const auto converted = towindows1252(row);
        if (!converted) return false;
        row = *converted;
    }
    out += row;
    return true;
}

void ExportWriter::end(std::string& /*out*/) {
    // No format has a trailer yet; callers still end every file here so one can be added.
}

std::string exportcontacts(ExportFormat format, std::span<const Contact> contacts) {
    ExportWriter writer(format, exportencoding(format, contacts));
    std::string out;
    writer.begin(out);
    for (const auto& contact : contacts) {
        // Cannot fail: the encoding was chosen to hold every contact.
        [[maybe_unused]] const bool added = writer.add(contact, out);
    }
    writer.end(out);
    return out;
}

}  // namespace pellacot
