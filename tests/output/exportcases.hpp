#pragma once
// Contacts with awkward names, and what an address book should show for
// each after reading an export back.

#include "common/contact.hpp"

#include <string>
#include <vector>

namespace pellacot::testing {

struct ExportCase {
    Contact contact;
    std::string text;  // the name as CSV and JSON-aware readers get it: valid UTF-8, odd controls as symbols
    std::string card;  // the name a vCard reader shows (line breaks as LF); the address when there is no name
    std::string mutt;  // the name mutt shows; empty when there is none
    std::string given;   // the given-name field
    std::string family;  // the family-name field
    std::string json;    // the name a JSON reader gets: valid UTF-8, controls as they were
};

inline ExportCase plain(std::string address, std::string name, std::string given, std::string family) {
    Contact c{address, name, 1, {}, {}};
    return {c, name, name.empty() ? address : name, name, given, family, name};
}

// The long name makes a vCard line fold; its folds fall between characters.
inline const std::string longname =
    "Mar\xC3\xAD"
    "a Dolores Concepci\xC3\xB3n Fern\xC3\xA1ndez de la Torre y Mart\xC3\xADnez-Villanueva "
    "\xC3\x91\xC3\xBA\xC3\xB1"
    "ez-G\xC3\xB6ttingen \xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E";

inline std::vector<ExportCase> exportcases() {
    std::vector<ExportCase> cases = {
        plain("jurgen@example.de", "J\xC3\xBCrgen Gro\xC3\x9F", "J\xC3\xBCrgen", "Gro\xC3\x9F"),
        plain("yamada@example.jp", "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E",
              "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E", ""),
        plain("doe@example.com", "Doe, John", "John", "Doe"),
        plain("quote@example.com", "John \"Johnny\" Smith", "John \"Johnny\"", "Smith"),
        plain("semi@example.com", "Semi; Colon", "Semi;", "Colon"),
        plain("back@example.com", "Back\\slash Name", "Back\\slash", "Name"),
        plain("address-name@example.com", "address-name@example.com", "", ""),
        plain("real@example.com", "other@example.net", "", ""),
        plain("noname@example.com", "", "", ""),
        plain("long@example.com", longname,
              "Mar\xC3\xAD"
              "a Dolores Concepci\xC3\xB3n Fern\xC3\xA1ndez de la Torre y Mart\xC3\xADnez-Villanueva "
              "\xC3\x91\xC3\xBA\xC3\xB1"
              "ez-G\xC3\xB6ttingen",
              "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E"),
        plain("cost@example.com", "Cash $HOME `id` #1", "Cash $HOME `id`", "#1"),
        plain("van@example.nl", "Ludwig van Beethoven", "Ludwig", "van Beethoven"),
        plain("doe@example.org", "Jane Doe", "Jane", "Doe"),
        plain("tab@example.com", "Tab\tName", "Tab", "Name"),
        plain("obrien@example.ie", "O'Brien, Se\xC3\xA1n", "Se\xC3\xA1n", "O'Brien"),
        plain("smith@example.com", "'John Smith Jr.'", "John", "Smith Jr."),
        plain("acme@example.com", "Acme, Inc.", "Acme, Inc.", ""),
        plain("paren@example.com", "Jane Roe (ACME) <sales>", "Jane Roe (ACME)", "<sales>"),
    };
    // A line break inside a name: kept in CSV, escaped in vCard, a symbol in mutt.
    cases.push_back({{"newline@example.com", "Line\r\nBreak", 2, 1000000000, 1700000000},
                     "Line\r\nBreak",
                     "Line\nBreak",
                     "Line\xE2\x90\x8D\xE2\x90\x8A"
                     "Break",
                     "Line",
                     "Break",
                     "Line\r\nBreak"});
    // A NUL byte: shown as the symbol for NUL everywhere but JSON.
    cases.push_back({{"nul@example.com", std::string("Nul\0Byte", 8), 1, {}, {}},
                     "Nul\xE2\x90\x80"
                     "Byte",
                     "Nul\xE2\x90\x80"
                     "Byte",
                     "Nul\xE2\x90\x80"
                     "Byte",
                     "Nul\xE2\x90\x80"
                     "Byte",
                     "",
                     std::string("Nul\0Byte", 8)});
    // Latin-1 bytes that are not UTF-8: read as Windows-1252.
    cases.push_back({{"latin1@example.com", "Ren\xE9 M\xFCller", 1, {}, {}},
                     "Ren\xC3\xA9 M\xC3\xBCller",
                     "Ren\xC3\xA9 M\xC3\xBCller",
                     "Ren\xC3\xA9 M\xC3\xBCller",
                     "Ren\xC3\xA9",
                     "M\xC3\xBCller",
                     "Ren\xC3\xA9 M\xC3\xBCller"});
    return cases;
}

// Names and addresses a spreadsheet would run as formulas, as any mail
// header may carry them, and what a CSV cell holds of each: the text behind
// an apostrophe. A formula character inside a text is harmless.
struct FormulaCase {
    Contact contact;
    std::string addresscell;
    std::string namecell;  // the display name's cell
};

inline std::vector<FormulaCase> formulacases() {
    const auto c = [](std::string address, std::string name) { return Contact{address, name, 1, {}, {}}; };
    return {
        {c("click@example.org", "=HYPERLINK(\"http://evil.example/?x\",\"Click\")"), "click@example.org",
         "'=HYPERLINK(\"http://evil.example/?x\",\"Click\")"},
        {c("sum@example.org", "@SUM(1+1)*cmd|' /C calc'!A0"), "sum@example.org",
         "'@SUM(1+1)*cmd|' /C calc'!A0"},
        {c("two@example.org", "=1+1"), "two@example.org", "'=1+1"},
        {c("=1+1@example.com", "Someone"), "'=1+1@example.com", "Someone"},
        {c("=cmd|'/ccalc'!a0@example.org", ""), "'=cmd|'/ccalc'!a0@example.org", ""},
        {c("-minus@example.org", "-Minus"), "'-minus@example.org", "'-Minus"},
        {c("+1@example.org", "+1 555 0100"), "'+1@example.org", "'+1 555 0100"},
        {c("tab@example.org", "\tTab"), "tab@example.org", "'\tTab"},
        {c("cr@example.org", "\rReturn"), "cr@example.org", "'\rReturn"},
        {c("plain@example.org", "a=b -c +d @e"), "plain@example.org", "a=b -c +d @e"},
    };
}

template <typename Case>
std::vector<Contact> contactsof(const std::vector<Case>& cases) {
    std::vector<Contact> contacts;
    for (const auto& c : cases) contacts.push_back(c.contact);
    return contacts;
}

}  // namespace pellacot::testing
