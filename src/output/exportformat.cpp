#include "output/exportformat.hpp"

#include "common/strings.hpp"

#include <array>

namespace pellacot {
namespace {

struct FormatInfo {
    ExportFormat format;
    std::string_view name;
    std::string_view extension;
    std::string_view label;
};

constexpr std::array<FormatInfo, 9> formats = {{
    {ExportFormat::lines, "lines", ".txt", "Addresses, one a line"},
    {ExportFormat::vcard, "vcard", ".vcf", "vCard 3.0"},
    {ExportFormat::vdir, "vdir", "", "vCard folder, one card a file"},
    {ExportFormat::csvthunderbird, "csv-thunderbird", ".csv", "CSV for Thunderbird"},
    {ExportFormat::csvgoogle, "csv-google", ".csv", "CSV for Google Contacts"},
    {ExportFormat::csvoutlook, "csv-outlook", ".csv", "CSV for Outlook"},
    {ExportFormat::mutt, "mutt", ".aliases", "mutt aliases"},
    {ExportFormat::abook, "abook", "", "abook address book"},
    {ExportFormat::json, "json", ".jsonl", "JSON Lines"},
}};

constexpr std::array<ExportFormat, formats.size()> order = [] {
    std::array<ExportFormat, formats.size()> list{};
    for (std::size_t i = 0; i < formats.size(); ++i) list[i] = formats[i].format;
    return list;
}();

const FormatInfo& info(ExportFormat format) {
    for (const auto& f : formats)
        if (f.format == format) return f;
    return formats.front();  // unreachable for a valid enumerator
}

}  // namespace

std::span<const ExportFormat> exportformats() { return order; }

std::string_view exportformatname(ExportFormat format) { return info(format).name; }

std::string exportformatnames() {
    std::string text;
    for (const auto& f : formats) {
        if (!text.empty()) text += ", ";
        text += f.name;
    }
    return text;
}

std::optional<ExportFormat> parseexportformat(std::string_view name) {
    for (const auto& f : formats)
        if (equalsnocase(name, f.name)) return f.format;
    return std::nullopt;
}

bool exportsfolder(ExportFormat format) { return format == ExportFormat::vdir; }

std::string_view exportextension(ExportFormat format) { return info(format).extension; }

std::string_view exportlabel(ExportFormat format) { return info(format).label; }

std::string exportfilter(ExportFormat format) {
    return std::string(exportlabel(format)) + " (*" + std::string(exportextension(format)) + ")";
}

}  // namespace pellacot
