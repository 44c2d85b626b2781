/*
 * Tests for the whole-file exporters and for the pieces in exportparts. The formats covered are
 * plain lines, vCard, three spreadsheet CSV presets, mutt aliases and JSON lines, with abook and
 * vdir also checked in the shape test. Small helpers build a Contact from address and name, write
 * through exportcontacts, and split CR LF output into lines. readcsv parses CSV back so that tests
 * compare cells rather than raw bytes. Random bytes and the shared awkward and formula case tables
 * check that every format stays well-formed, that encoding and byte-order mark follow the preset,
 * and that UIDs and mutt keys stay unique.
 */
#include "output/exportwriter.hpp"

#include "output/exportparts.hpp"

#include "output/exportcases.hpp"
#include "output/exportsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace pellacot {
namespace {

using testing::exportcases;
using testing::isutf8;
using testing::readcsv;

// This is the UTF-8 byte-order mark that CSV output starts with when its encoding is utf8bom.
const std::string bom = "\xEF\xBB\xBF";

// The contact gets a message count of one and leaves the next two members empty. The JSON test
// shows those two members as the first and last times.
Contact contact(std::string address, std::string name) { return {address, name, 1, {}, {}}; }

std::string write(ExportFormat format, const std::vector<Contact>& contacts) {
    return exportcontacts(format, contacts);
}

// The physical lines of a text ending in CR LF, without their line ends.
std::vector<std::string> crlflines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        // Text after the last CR LF is reported as a failure and dropped, so a missing final line
        // end or a bare LF ending shows up. An empty text gives no lines.
        if (end == std::string::npos) {
            ADD_FAILURE() << "text after the last CR LF: " << text.substr(start);
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// ---- lines ----

TEST(LinesExport, OneAddressALineWithLineFeeds) {
    // Names are ignored entirely: each address gets one LF-terminated line, and an empty list
    // writes nothing.
    EXPECT_EQ(write(ExportFormat::lines, {contact("a@b.c", "Name, with comma"), contact("d@e.f", "")}),
              "a@b.c\nd@e.f\n");
    EXPECT_EQ(write(ExportFormat::lines, {}), "");
    // An address never breaks the one-a-line shape, whatever it holds.
    EXPECT_EQ(write(ExportFormat::lines, {contact(std::string("x\ny\0z@b.c", 9), "")}),
              "x\xE2\x90\x8Ay\xE2\x90\x80z@b.c\n");
}

// ---- vCard ----

TEST(VcardExport, ACardHasTheFieldsInOrderWithCrLf) {
    // The UID derives from the address alone. FN is the name as given. N holds five
    // semicolon-separated parts, family then given from splitname, with the last three empty.
    EXPECT_EQ(write(ExportFormat::vcard, {contact("jurgen@example.de", "J\xC3\xBCrgen Gro\xC3\x9F")}),
              "BEGIN:VCARD\r\n"
              "VERSION:3.0\r\n"
              "UID:23dceda9-582b-5e56-8174-5ed55fc0cd31\r\n"
              "FN:J\xC3\xBCrgen Gro\xC3\x9F\r\n"
              "N:Gro\xC3\x9F;J\xC3\xBCrgen;;;\r\n"
              "EMAIL;TYPE=INTERNET:jurgen@example.de\r\n"
              "END:VCARD\r\n");
}

// Comma, semicolon and backslash are escaped, and every kind of line break, CR LF included,
// becomes a single escaped n. In N the separating semicolons stay bare while one inside a part is
// escaped. An empty, blank or address-like name gives FN the address and leaves N empty, and a NUL
// shows as its control picture.
TEST(VcardExport, TextIsEscapedAndAContactWithoutNameIsNamedByItsAddress) {
    struct Case {
        std::string name, fn, n;
    } const cases[] = {
        {"Doe, John", "FN:Doe\\, John", "N:Doe;John;;;"},
        {"Semi; Colon", "FN:Semi\\; Colon", "N:Colon;Semi\\;;;;"},
        {"Back\\slash x", "FN:Back\\\\slash x", "N:x;Back\\\\slash;;;"},
        {"Line\r\nBreak\rCR\nLF", "FN:Line\\nBreak\\nCR\\nLF", "N:LF;Line\\nBreak\\nCR;;;"},
        {"", "FN:who@example.com", "N:;;;;"},
        {" \t ", "FN:who@example.com", "N:;;;;"},
        {"who@example.com", "FN:who@example.com", "N:;;;;"},
        {std::string("a\0b", 3),
         "FN:a\xE2\x90\x80"
         "b",
         "N:;a\xE2\x90\x80"
         "b;;;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.name));
        const auto lines = crlflines(write(ExportFormat::vcard, {contact("who@example.com", c.name)}));
        // A card is always seven lines: BEGIN, VERSION, UID, FN, N, EMAIL and END. A name that
        // leaked a raw line break would change the count, and indexes 3 and 4 would no longer be
        // FN and N.
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[3], c.fn);
        EXPECT_EQ(lines[4], c.n);
    }
}

// Joins folded lines back: a CR LF followed by one space disappears.
std::string unfold(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // When fewer than three bytes remain, compare looks at the shorter remainder, which cannot
        // match. A final CR LF is therefore kept. Adding 2 here plus the loop's increment skips
        // all three bytes.
        if (text.compare(i, 3, "\r\n ") == 0) {
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

// After the 74 octets of FN and the letters, a two-byte character, a three-byte character and an
// escape pair each move whole to a continuation line that starts with one space. One more ASCII
// letter still fits and fills the line to exactly 75 octets, and the rest continues on the next
// line.
TEST(VcardExport, LongLinesFoldAt75OctetsBetweenCharactersAndEscapes) {
    // 71 letters after "FN:" make 74 octets; the next character or escape pair does not fit.
    const std::string letters(71, 'a');
    struct Case {
        std::string name;
        std::string first, second;  // the first two physical lines of the FN property
    } const cases[] = {
        {letters + "\xC3\x9F"
                   "b",
         "FN:" + letters,
         " \xC3\x9F"
         "b"},
        {letters + "\xE5\xB1\xB1", "FN:" + letters, " \xE5\xB1\xB1"},
        {letters + ",b", "FN:" + letters, " \\,b"},
        {letters + "a,b", "FN:" + letters + "a", " \\,b"},
        {letters + "ab", "FN:" + letters + "a", " b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string card = write(ExportFormat::vcard, {contact("x@y.z", c.name)});
        const auto lines = crlflines(card);
        // At least five lines must exist so that indexing 3 and 4 below stays in range.
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[3], c.first);
        EXPECT_EQ(lines[4], c.second);
    }

    // Every card of the awkward table: no line over 75 octets, and unfolding gives back the properties.
    std::string all = write(ExportFormat::vcard, testing::contactsof(exportcases()));
    // Every line of every card is checked. Each must be at most 75 octets, non-empty, and free of
    // raw CR or LF. Its second byte must not be a UTF-8 continuation byte, because a continuation
    // line starts with a space followed by the start of a whole character.
    for (const auto& line : crlflines(all)) {
        EXPECT_LE(line.size(), 75u) << line;
        ASSERT_FALSE(line.empty());
        if (line.size() > 1) {
            EXPECT_NE(static_cast<unsigned char>(line[1]) & 0xC0, 0x80) << line;
        }
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    }
    EXPECT_TRUE(isutf8(all));
    const std::string unfolded = unfold(all);
    const std::string longname = exportparts::vcardtext(testing::longname);
    // The expected value comes from vcardtext, so the long name's escaped text must reappear
    // intact as one FN property once folds are removed. The CR LF on each side makes it a whole
    // line.
    EXPECT_NE(unfolded.find("\r\nFN:" + longname + "\r\n"), std::string::npos);
}

TEST(VcardExport, TheUidFollowsTheAddressAlone) {
    // The UID is the third line of a single card.
    const auto uidof = [](const Contact& c) { return crlflines(write(ExportFormat::vcard, {c}))[2]; };
    EXPECT_EQ(uidof(contact("a@example.com", "A")), uidof(contact("a@example.com", "Another Name")));
    EXPECT_NE(uidof(contact("a@example.com", "A")), uidof(contact("b@example.com", "A")));
    std::set<std::string> uids;
    for (const auto& c : exportcases()) uids.insert(uidof(c.contact));
    EXPECT_EQ(uids.size(), exportcases().size());
    // The version digit must be 5 and the first digit of the fourth group must be 8, 9, a or b,
    // which are the name-based SHA-1 UUID layout.
    EXPECT_TRUE(std::regex_match(
        uidof(contact("a@example.com", "A")),
        std::regex("UID:[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
}

// ---- CSV ----

TEST(CsvExport, HeaderRowsAreTheImportersOwn) {
    // Thunderbird's export, as in its own test data.
    EXPECT_EQ(write(ExportFormat::csvthunderbird, {}),
              bom +
                  "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work "
                  "Phone,Home Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home "
                  "City,Home State,Home ZipCode,Home Country,Work Address,Work Address 2,Work City,Work "
                  "State,Work ZipCode,Work Country,Job Title,Department,Organization,Web Page 1,Web Page "
                  "2,Birth Year,Birth Month,Birth Day,Custom 1,Custom 2,Custom 3,Custom 4,Notes\r\n");
    // The Google preset has a single e-mail label and value pair and no display-name column.
    EXPECT_EQ(write(ExportFormat::csvgoogle, {}),
              bom +
                  "First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,Phonetic Last "
                  "Name,Name Prefix,Name Suffix,Nickname,File As,Organization Name,Organization "
                  "Title,Organization Department,Birthday,Notes,Photo,Labels,E-mail 1 - Label,E-mail 1 - "
                  "Value\r\n");
    // The Outlook header is checked in parts: its opening columns, the e-mail columns, its last
    // columns, and 92 fields in all through readcsv. It starts with Title, so there is no
    // byte-order mark for an empty contact list.
    const std::string outlook = write(ExportFormat::csvoutlook, {});
    EXPECT_EQ(outlook.substr(0, 45), "Title,First Name,Middle Name,Last Name,Suffix");
    EXPECT_NE(outlook.find(",E-mail Address,E-mail Type,E-mail Display Name,E-mail 2 Address,"),
              std::string::npos);
    EXPECT_EQ(outlook.substr(outlook.size() - 25), ",User 3,User 4,Web Page\r\n");
    const auto records = readcsv(outlook);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ(records->front().size(), 92u);
}

// Quotes are needed for a comma, a quote, CR, LF, or leading or trailing whitespace, and inner
// quotes are doubled. Semicolons and non-ASCII text stay unquoted.
TEST(CsvExport, FieldsAreQuotedOnlyWhereRfc4180NeedsIt) {
    struct Case {
        std::string in, out;
    } const cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"J\xC3\xBCrgen", "J\xC3\xBCrgen"},
        {"Doe, John", "\"Doe, John\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"a\r\nb", "\"a\r\nb\""},
        {"a\nb", "\"a\nb\""},
        {" lead", "\" lead\""},
        {"trail\t", "\"trail\t\""},
        {"semi;colon", "semi;colon"},
    };
    for (const auto& c : cases) EXPECT_EQ(exportparts::csvfield(c.in), c.out) << c.in;
}

// Every cell a spreadsheet would run as a formula, name or address, is text
// in every preset: an apostrophe first, then quoted as CSV needs it. No cell
// of any row starts like a formula.
TEST(CsvExport, CellsASpreadsheetWouldRunAsFormulasAreText) {
    struct Preset {
        ExportFormat format;
        std::string address, display;  // column names; display empty where the preset has none
    } const presets[] = {
        {ExportFormat::csvthunderbird, "Primary Email", "Display Name"},
        {ExportFormat::csvgoogle, "E-mail 1 - Value", ""},
        {ExportFormat::csvoutlook, "E-mail Address", "E-mail Display Name"},
    };
    const auto cases = testing::formulacases();
    for (const Preset& preset : presets) {
        SCOPED_TRACE(exportformatname(preset.format));
        std::string bytes = write(preset.format, testing::contactsof(cases));
        // The byte-order mark is removed so readcsv's first header cell matches its column name.
        if (bytes.starts_with(bom)) bytes.erase(0, bom.size());
        // This raw-byte check shows the apostrophe goes inside the CSV quotes, with the formula's
        // own quotes doubled after it.
        if (preset.format == ExportFormat::csvthunderbird) {
            EXPECT_NE(bytes.find(",\"'=HYPERLINK(\"\"http://evil.example/?x\"\",\"\"Click\"\")\","),
                      std::string::npos)
                << bytes;
        }
        const auto records = readcsv(bytes);
        ASSERT_TRUE(records);
        // The header plus one record per formula case must come back.
        ASSERT_EQ(records->size(), cases.size() + 1);
        const auto& header = records->front();
        // The lambda gives a header name's position, which indexes the same cell in each row.
        const auto column = [&](const std::string& name) {
            return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
        };
        for (std::size_t r = 0; r < cases.size(); ++r) {
            SCOPED_TRACE(cases[r].contact.address);
            const auto& row = (*records)[r + 1];
            ASSERT_EQ(row.size(), header.size());
            EXPECT_EQ(row[column(preset.address)], cases[r].addresscell);
            if (!preset.display.empty()) {
                EXPECT_EQ(row[column(preset.display)], cases[r].namecell);
            }
            // readcsv has already removed CSV quoting, so a guarded cell starts with its
            // apostrophe. No cell in any column, filled or default, may start with a formula
            // character.
            for (const std::string& cell : row)
                EXPECT_TRUE(cell.empty() ||
                            std::string_view("=+-@\t\r").find(cell.front()) == std::string::npos)
                    << cell;
        }
    }
}

// Windows-1252 is chosen only if every name converts. The euro sign and curly quotes are in it, so
// the western list qualifies. A single name that needs characters outside 1252, such as CJK, a
// Central European letter or a NUL, switches the whole file to UTF-8 with a byte-order mark.
TEST(CsvExport, OutlookGetsWindows1252WhileEveryNameFitsAndUtf8WithBomOtherwise) {
    const std::vector<Contact> western = {
        contact("jurgen@example.de", "J\xC3\xBCrgen Gro\xC3\x9F"),
        contact("euro@example.com", "Price \xE2\x82\xAC \xE2\x80\x9CQ\xE2\x80\x9D")};
    EXPECT_EQ(exportencoding(ExportFormat::csvoutlook, western), ExportEncoding::windows1252);
    const std::string ansi = write(ExportFormat::csvoutlook, western);
    EXPECT_EQ(ansi.substr(0, 6), "Title,");  // no byte-order mark
    // The split name lands in First and Last Name with an empty Middle Name between them, each
    // letter converted to its one 1252 byte.
    EXPECT_NE(ansi.find(",J\xFCrgen,,Gro\xDF,"), std::string::npos);
    EXPECT_NE(ansi.find("Price \x80 \x93Q\x94"), std::string::npos);
    // A lone 1252 byte above 0x7F is not valid UTF-8, so this confirms the conversion really
    // happened.
    EXPECT_FALSE(isutf8(ansi));

    for (const std::string& name : {std::string("\xE5\xB1\xB1\xE7\x94\xB0"),
                                    std::string("\xC4\x8C"
                                                "apek"),
                                    std::string("nul\0", 4)}) {
        SCOPED_TRACE(name);
        std::vector<Contact> mixed = western;
        mixed.push_back(contact("other@example.com", name));
        EXPECT_EQ(exportencoding(ExportFormat::csvoutlook, mixed), ExportEncoding::utf8bom);
        const std::string unicode = write(ExportFormat::csvoutlook, mixed);
        EXPECT_EQ(unicode.substr(0, 3), bom);
        EXPECT_TRUE(isutf8(unicode));
        // In UTF-8 the same western name keeps its multibyte form in the same columns.
        EXPECT_NE(unicode.find(",J\xC3\xBCrgen,,Gro\xC3\x9F,"), std::string::npos);
    }

    // A writer streaming in Windows-1252 refuses what it cannot hold, leaving the buffer as it was.
    ExportWriter writer(ExportFormat::csvoutlook, ExportEncoding::windows1252);
    std::string out = "kept";
    EXPECT_FALSE(writer.add(contact("yamada@example.jp", "\xE5\xB1\xB1\xE7\x94\xB0"), out));
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(writer.add(contact("jurgen@example.de", "J\xC3\xBCrgen"), out));
    EXPECT_NE(out.find("J\xFCrgen"), std::string::npos);
}

// The Thunderbird and Google presets always use UTF-8 with a byte-order mark. The non-CSV formats
// use plain UTF-8, and constructing their writer with either other encoding throws
// invalid_argument.
TEST(CsvExport, OtherPresetsAreUtf8WithByteOrderMarkAndOtherFormatsPlainUtf8) {
    const std::vector<Contact> one = {contact("jurgen@example.de", "J\xC3\xBCrgen")};
    for (const auto format : {ExportFormat::csvthunderbird, ExportFormat::csvgoogle}) {
        EXPECT_EQ(exportencoding(format, one), ExportEncoding::utf8bom);
        EXPECT_EQ(write(format, one).substr(0, 3), bom);
    }
    for (const auto format :
         {ExportFormat::lines, ExportFormat::vcard, ExportFormat::mutt, ExportFormat::json}) {
        EXPECT_EQ(exportencoding(format, one), ExportEncoding::utf8);
        EXPECT_NE(write(format, one).substr(0, 3), bom);
        EXPECT_THROW(ExportWriter(format, ExportEncoding::windows1252), std::invalid_argument);
        EXPECT_THROW(ExportWriter(format, ExportEncoding::utf8bom), std::invalid_argument);
    }
}

// ---- mutt ----

TEST(MuttExport, AliasLinesQuoteAndEscapeForBothOfMuttsParsers) {
    // The key comes from the address's local part, and the name goes in double quotes. A quote or
    // backslash in the name is escaped twice, while $, backtick and # are escaped once. Controls
    // other than tab become pictures. An empty name is left out, and a name equal to the address
    // goes in parentheses after it. A name holding an angle address is only quoted, so the
    // contact's own address stays the one in brackets.
    struct Case {
        Contact contact;
        std::string line;
    } const cases[] = {
        {contact("jurgen@example.de", "J\xC3\xBCrgen Gro\xC3\x9F"),
         "alias jurgen \"J\xC3\xBCrgen Gro\xC3\x9F\" <jurgen@example.de>\n"},
        {contact("doe@example.com", "Doe, John"), "alias doe \"Doe, John\" <doe@example.com>\n"},
        {contact("q@example.com", "John \"J\" Smith"),
         "alias q \"John \\\\\"J\\\\\" Smith\" <q@example.com>\n"},
        {contact("b@example.com", "Back\\slash"), "alias b \"Back\\\\\\\\slash\" <b@example.com>\n"},
        {contact("c@example.com", "$HOME `id` #1"), "alias c \"\\$HOME \\`id\\` \\#1\" <c@example.com>\n"},
        {contact("n@example.com", "A\r\nB\tC"),
         "alias n \"A\xE2\x90\x8D\xE2\x90\x8A"
         "B\tC\" <n@example.com>\n"},
        {contact("none@example.com", ""), "alias none <none@example.com>\n"},
        {contact("self@example.com", "self@example.com"), "alias self self@example.com (self@example.com)\n"},
        {contact("real@example.com", "Other <o@example.net>"),
         "alias real \"Other <o@example.net>\" <real@example.com>\n"},
    };
    for (const auto& c : cases) {
        // A fresh set for each case means no earlier key is taken, so each line shows the
        // first-choice key.
        std::set<std::string> used;
        std::string out;
        exportparts::appendmutt(c.contact, used, out);
        EXPECT_EQ(out, c.line);
    }
}

// The addresses include a case-only duplicate, an exact duplicate, a leading hyphen, a quoted
// local part, an empty local part, symbols, non-ASCII and a second at sign. Each key must match
// mutt's allowed characters, start with something other than a hyphen, and stay unique after
// lowercasing.
TEST(MuttExport, KeysAreUniqueWithoutRegardToCaseAndUseOnlyWhatMuttAccepts) {
    const std::vector<std::string> addresses = {
        "john.doe@example.com", "JOHN.DOE@example.org", "john.doe@example.org",
        "john.doe@example.org", "-group@example.com",   "\"odd local\"@example.com",
        "@example.com",         "a+b=c@example.com",    "j\xC3\xBCrgen@example.de",
        "contact@example.com",  "x@y@example.com"};
    std::vector<Contact> contacts;
    for (const auto& a : addresses) contacts.push_back(contact(a, "N"));
    const std::string file = write(ExportFormat::mutt, contacts);

    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start < file.size()) {
        const auto end = file.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = file.substr(start, end - start);
        ASSERT_EQ(line.substr(0, 6), "alias ");
        // The key is the text between "alias " and the next space.
        keys.push_back(line.substr(6, line.find(' ', 6) - 6));
        start = end + 1;
    }
    ASSERT_EQ(keys.size(), addresses.size());
    std::set<std::string> lowered;
    for (const auto& key : keys) {
        EXPECT_TRUE(std::regex_match(key, std::regex("[a-z0-9_+=.][a-z0-9_+=.-]*"))) << key;
        std::string lower = key;
        // tolower gets an unsigned char value because a negative char argument is undefined
        // behaviour.
        for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        lowered.insert(lower);
    }
    EXPECT_EQ(lowered.size(), keys.size());
    EXPECT_EQ(keys[0], "john.doe");
    // When the plain key is taken, the address's domain is added after a hyphen, lowercased.
    EXPECT_EQ(keys[1], "john.doe-example.org");
    // A leading hyphen, which the key pattern forbids, becomes an underscore.
    EXPECT_EQ(keys[4], "_group");
}

// ---- JSON ----

TEST(JsonExport, OneObjectALineWithDatesInUtc) {
    // The JSON field order is address, name, messages, from, sent_to, first, last, which differs
    // from the Contact's member order. Times are formatted with isoutc, missing ones become null,
    // and the unset counts of the second contact come out as zero.
    EXPECT_EQ(
        write(ExportFormat::json, {{"a@b.c", "J\xC3\xBCrgen", 3, 1000000000, 1700000000, 2, 1},
                                   {"d@e.f", "", 0, std::nullopt, std::nullopt}}),
        "{\"address\":\"a@b.c\",\"name\":\"J\xC3\xBCrgen\",\"messages\":3,\"from\":2,\"sent_to\":1,"
        "\"first\":\"2001-09-09T01:46:40Z\",\"last\":\"2023-11-14T22:13:20Z\"}\n"
        "{\"address\":\"d@e.f\",\"name\":\"\",\"messages\":0,\"from\":0,\"sent_to\":0,\"first\":null,"
        "\"last\":null}\n");
}

TEST(JsonExport, StringsEscapeQuotesBackslashesAndEveryControl) {
    EXPECT_EQ(exportparts::jsonstring(std::string("q\"b\\s/\b\f\n\r\t\0\x1f\x7f", 14)),
              "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0000\\u001f\\u007f\"");
    EXPECT_EQ(exportparts::jsonstring("\xE5\xB1\xB1 \xF0\x9F\x98\x80"), "\"\xE5\xB1\xB1 \xF0\x9F\x98\x80\"");
    // An invalid byte is repaired as Windows-1252 before quoting, so output stays UTF-8.
    EXPECT_EQ(exportparts::jsonstring("Ren\xE9"), "\"Ren\xC3\xA9\"");
}

TEST(JsonExport, RandomBytesInNamesStillGiveOneValidUtf8LineEach) {
    // A fixed seed makes the random names, and so any failure, reproducible.
    std::mt19937 random(20240611);
    std::vector<Contact> contacts;
    for (int i = 0; i < 2000; ++i) {
        // Names are 0 to 39 bytes of any value.
        std::string name(random() % 40, '\0');
        for (auto& ch : name) ch = static_cast<char>(random() % 256);
        contacts.push_back(contact("r" + std::to_string(i) + "@example.com", name));
    }
    const std::string file = write(ExportFormat::json, contacts);
    EXPECT_TRUE(isutf8(file));
    std::size_t lines = 0;
    // The only raw control byte allowed is the newline that ends each object, so the number of
    // newlines must equal the number of contacts.
    for (const char ch : file) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '\n')
            ++lines;
        else
            EXPECT_FALSE(c < 0x20 || c == 0x7F) << static_cast<int>(c);
    }
    EXPECT_EQ(lines, contacts.size());
}

// Whatever bytes a name or an address holds, every format keeps its shape:
// one line per contact where a line is a record, every CSV row as wide as
// its header, vCard lines within 75 octets, and text that is UTF-8 where the
// format says so.
TEST(ExportShape, AnyBytesInNamesAndAddressesKeepEveryFormatWellFormed) {
    std::mt19937 random(4242);
    std::vector<Contact> contacts;
    for (int i = 0; i < 500; ++i) {
        // Names are 0 to 29 random bytes. Local parts are 1 to 8, followed by the index so each
        // address stays distinct.
        std::string name(random() % 30, '\0'), local(1 + random() % 8, '\0');
        for (auto& ch : name) ch = static_cast<char>(random() % 256);
        for (auto& ch : local) ch = static_cast<char>(random() % 256);
        contacts.push_back(contact(local + std::to_string(i) + "@example.com", name));
    }
    const auto countlines = [](const std::string& text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    };
    for (const auto format : exportformats()) {
        SCOPED_TRACE(std::string(exportformatname(format)));
        std::string bytes = write(format, contacts);
        // The mark is removed so that isutf8 and readcsv see only the text itself.
        if (bytes.compare(0, 3, bom) == 0) bytes.erase(0, 3);
        EXPECT_TRUE(isutf8(bytes));
        switch (format) {
            case ExportFormat::lines:
            case ExportFormat::json:
            case ExportFormat::mutt:
                // These formats write one LF-terminated line per contact, with no CR and no NUL.
                EXPECT_EQ(countlines(bytes), contacts.size());
                EXPECT_EQ(bytes.find('\r'), std::string::npos);
                EXPECT_EQ(bytes.find('\0'), std::string::npos);
                break;
            case ExportFormat::abook: {
                // A section of three lines and a blank one per contact, after the six of the start.
                EXPECT_EQ(countlines(bytes), 7 + 4 * contacts.size());
                EXPECT_EQ(bytes.find('\r'), std::string::npos);
                EXPECT_EQ(bytes.find('\0'), std::string::npos);
                break;
            }
            case ExportFormat::vdir:
            case ExportFormat::vcard: {
                const auto lines = crlflines(bytes);
                // Each of the 500 contacts opens and closes exactly one card.
                EXPECT_EQ(std::count(lines.begin(), lines.end(), "BEGIN:VCARD"), 500);
                EXPECT_EQ(std::count(lines.begin(), lines.end(), "END:VCARD"), 500);
                for (const auto& line : lines) {
                    EXPECT_LE(line.size(), 75u);
                    // The explicit length of 3 puts NUL in the search set.
                    EXPECT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
                }
                break;
            }
            default: {
                // The CSV presets must parse, give a header plus one record per contact, and give
                // every record the header's width.
                const auto records = readcsv(bytes);
                ASSERT_TRUE(records);
                ASSERT_EQ(records->size(), contacts.size() + 1);
                for (const auto& record : *records) EXPECT_EQ(record.size(), records->front().size());
                EXPECT_EQ(bytes.find('\0'), std::string::npos);
            }
        }
    }
}

}  // namespace
}  // namespace pellacot
