/*
 * Checks the export format table: each name parses back to its format, and each format's
 * extension, filter string and label agree with one another. The second test shows that parsing
 * ignores letter case but refuses any extra, missing or changed character, an embedded NUL
 * included.
 */
#include "output/exportformat.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pellacot {
namespace {

TEST(ExportFormat, NamesParseBackAndEachFormatHasItsFileType) {
    struct Case {
        std::string name;
        ExportFormat format;
        std::string extension;
        std::string filter;
    } const cases[] = {
        {"lines", ExportFormat::lines, ".txt", "Addresses, one a line (*.txt)"},
        {"vcard", ExportFormat::vcard, ".vcf", "vCard 3.0 (*.vcf)"},
        {"vdir", ExportFormat::vdir, "", "vCard folder, one card a file (*)"},
        {"csv-thunderbird", ExportFormat::csvthunderbird, ".csv", "CSV for Thunderbird (*.csv)"},
        {"csv-google", ExportFormat::csvgoogle, ".csv", "CSV for Google Contacts (*.csv)"},
        {"csv-outlook", ExportFormat::csvoutlook, ".csv", "CSV for Outlook (*.csv)"},
        {"mutt", ExportFormat::mutt, ".aliases", "mutt aliases (*.aliases)"},
        {"abook", ExportFormat::abook, "", "abook address book (*)"},
        {"json", ExportFormat::json, ".jsonl", "JSON Lines (*.jsonl)"},
    };
    // The rows follow the order of exportformats(), so a format added there without a row here
    // fails this size check before the index loop runs.
    ASSERT_EQ(exportformats().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exportformats()[i], c.format);
        EXPECT_EQ(exportformatname(c.format), c.name);
        EXPECT_EQ(parseexportformat(c.name), c.format);
        EXPECT_EQ(exportextension(c.format), c.extension);
        EXPECT_EQ(exportfilter(c.format), c.filter);
        // The filter is the label followed by the extension in brackets, so vdir and abook, whose
        // extension is empty, end in "(*)".
        EXPECT_EQ(exportfilter(c.format), std::string(exportlabel(c.format)) + " (*" + c.extension + ")");
    }
    EXPECT_EQ(exportformatnames(),
              "lines, vcard, vdir, csv-thunderbird, csv-google, csv-outlook, mutt, abook, json");
    // Of these formats only vdir reports exportsfolder as true.
    for (const auto& c : cases) EXPECT_EQ(exportsfolder(c.format), c.format == ExportFormat::vdir) << c.name;
}

TEST(ExportFormat, CaseDoesNotMatterButEverythingElseDoes) {
    EXPECT_EQ(parseexportformat("VCard"), ExportFormat::vcard);
    EXPECT_EQ(parseexportformat("CSV-Outlook"), ExportFormat::csvoutlook);
    for (const char* bad :
         {"", "txt", "csv", "vcf", "vcard ", " vcard", "csv_google", "csv-googl", "jsonl", "json\n"}) {
        EXPECT_EQ(parseexportformat(bad), std::nullopt) << bad;
    }
    // The five bytes "mutt\0" are refused, so parsing does not stop at the NUL and match "mutt".
    EXPECT_EQ(parseexportformat(std::string_view("mutt\0", 5)), std::nullopt);
}

}  // namespace
}  // namespace pellacot
