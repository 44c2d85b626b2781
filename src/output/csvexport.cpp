// CSV files as Thunderbird, Google Contacts and Outlook write them, so each
// importer maps the columns by itself, and safe to open in a spreadsheet.

#include "output/exportparts.hpp"
#include "output/exporttext.hpp"

#include <array>
#include <span>
#include <vector>

namespace pellacot::exportparts {
namespace {

// Thunderbird's address book export (the header of its own test data for
// the CSV export, mailnews/addrbook/test/unit/data/export.csv).
constexpr std::array<std::string_view, 37> thunderbirdcolumns = {
    "First Name",   "Last Name",      "Display Name", "Nickname",   "Primary Email", "Secondary Email",
    "Screen Name",  "Work Phone",     "Home Phone",   "Fax Number", "Pager Number",  "Mobile Number",
    "Home Address", "Home Address 2", "Home City",    "Home State", "Home ZipCode",  "Home Country",
    "Work Address", "Work Address 2", "Work City",    "Work State", "Work ZipCode",  "Work Country",
    "Job Title",    "Department",     "Organization", "Web Page 1", "Web Page 2",    "Birth Year",
    "Birth Month",  "Birth Day",      "Custom 1",     "Custom 2",   "Custom 3",      "Custom 4",
    "Notes"};

// Google Contacts' export: its fixed columns, then one e-mail pair (further
// pairs and the phone and address groups appear only when used).
constexpr std::array<std::string_view, 19> googlecolumns = {"First Name",
                                                            "Middle Name",
                                                            "Last Name",
                                                            "Phonetic First Name",
                                                            "Phonetic Middle Name",
                                                            "Phonetic Last Name",
                                                            "Name Prefix",
                                                            "Name Suffix",
                                                            "Nickname",
                                                            "File As",
                                                            "Organization Name",
                                                            "Organization Title",
                                                            "Organization Department",
                                                            "Birthday",
                                                            "Notes",
                                                            "Photo",
                                                            "Labels",
                                                            "E-mail 1 - Label",
                                                            "E-mail 1 - Value"};

// Outlook's "Comma Separated Values" export.
constexpr std::array<std::string_view, 92> outlookcolumns = {"Title",
                                                             "First Name",
                                                             "Middle Name",
                                                             "Last Name",
                                                             "Suffix",
                                                             "Company",
                                                             "Department",
                                                             "Job Title",
                                                             "Business Street",
                                                             "Business Street 2",
                                                             "Business Street 3",
                                                             "Business City",
                                                             "Business State",
                                                             "Business Postal Code",
                                                             "Business Country/Region",
                                                             "Home Street",
                                                             "Home Street 2",
                                                             "Home Street 3",
                                                             "Home City",
                                                             "Home State",
                                                             "Home Postal Code",
                                                             "Home Country/Region",
                                                             "Other Street",
                                                             "Other Street 2",
                                                             "Other Street 3",
                                                             "Other City",
                                                             "Other State",
                                                             "Other Postal Code",
                                                             "Other Country/Region",
                                                             "Assistant's Phone",
                                                             "Business Fax",
                                                             "Business Phone",
                                                             "Business Phone 2",
                                                             "Callback",
                                                             "Car Phone",
                                                             "Company Main Phone",
                                                             "Home Fax",
                                                             "Home Phone",
                                                             "Home Phone 2",
                                                             "ISDN",
                                                             "Mobile Phone",
                                                             "Other Fax",
                                                             "Other Phone",
                                                             "Pager",
                                                             "Primary Phone",
                                                             "Radio Phone",
                                                             "TTY/TDD Phone",
                                                             "Telex",
                                                             "Account",
                                                             "Anniversary",
                                                             "Assistant's Name",
                                                             "Billing Information",
                                                             "Birthday",
                                                             "Business Address PO Box",
                                                             "Categories",
                                                             "Children",
                                                             "Directory Server",
                                                             "E-mail Address",
                                                             "E-mail Type",
                                                             "E-mail Display Name",
                                                             "E-mail 2 Address",
                                                             "E-mail 2 Type",
                                                             "E-mail 2 Display Name",
                                                             "E-mail 3 Address",
                                                             "E-mail 3 Type",
                                                             "E-mail 3 Display Name",
                                                             "Gender",
                                                             "Government ID Number",
                                                             "Hobby",
                                                             "Home Address PO Box",
                                                             "Initials",
                                                             "Internet Free Busy",
                                                             "Keywords",
                                                             "Language",
                                                             "Location",
                                                             "Manager's Name",
                                                             "Mileage",
                                                             "Notes",
                                                             "Office Location",
                                                             "Organizational ID Number",
                                                             "Other Address PO Box",
                                                             "Priority",
                                                             "Private",
                                                             "Profession",
                                                             "Referred By",
                                                             "Sensitivity",
                                                             "Spouse",
                                                             "User 1",
                                                             "User 2",
                                                             "User 3",
                                                             "User 4",
                                                             "Web Page"};

// Picks the column list for a CSV flavour. Any format but the Google and Outlook ones gets
// Thunderbird's columns, and the header and each row call this with the same format, so their
// cells line up.
std::span<const std::string_view> columns(ExportFormat format) {
    switch (format) {
        case ExportFormat::csvgoogle:
            return googlecolumns;
        case ExportFormat::csvoutlook:
            return outlookcolumns;
        default:
            return thunderbirdcolumns;
    }
}

// Names and addresses come from mail headers, written by anyone: a cell
// that a spreadsheet would run as a formula ("=HYPERLINK(...)" as a name,
// "=cmd|'/c calc'!a0@example.org" as an address) is made text, every
// column alike, the address too.
void appendrow(std::span<const std::string> fields, std::string& out) {
    // A separator goes before every field but the first, so a row has no trailing comma.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        // spreadsheettext runs first and csvfield last, so the quoting applies to the text exactly
        // as it will be written.
        out += csvfield(spreadsheettext(fields[i]));
    }
    // Rows end in CR LF; a line break inside a field sits within its quotes and does not end the
    // row.
    out += "\r\n";
}

// Space, tab, CR and LF count as blank, and an empty text is blank too.
bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

std::string csvfield(std::string_view text) {
    // Quotes a field that holds a comma, a double quote, CR or LF, or that starts or ends with a
    // space or tab. Example: Smith, "Jo" becomes "Smith, ""Jo""", while Jo stays as it is.
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                        (!text.empty() && (text.front() == ' ' || text.front() == '\t' ||
                                           text.back() == ' ' || text.back() == '\t'));
    // An unquoted field comes back unchanged; an empty text gives an empty cell.
    if (!quoted) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        // Each double quote inside a quoted field is written twice, the CSV escape, so the reader
        // gets back one.
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

void appendcsvheader(ExportFormat format, std::string& out) {
    const auto names = columns(format);
    // The header passes through appendrow like any row, so column names get the same spreadsheet
    // and CSV treatment as data.
    appendrow(std::vector<std::string>(names.begin(), names.end()), out);
}

void appendcsvrow(ExportFormat format, const Contact& contact, std::string& out) {
    const auto names = columns(format);
    // Every cell starts empty, so a row always has as many cells as the header, whatever set fills
    // in.
    std::vector<std::string> fields(names.size());
    // set looks the column up by name in this format's list and fills each matching cell; a name
    // missing from the list changes nothing, so each case below names only columns its format has.
    const auto set = [&](std::string_view column, std::string value) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == column) fields[i] = std::move(value);
    };

    // Broken UTF-8 is repaired before controls are shown as symbols. Unlike the abook export,
    // which keeps only tabs, this one also keeps line breaks, which csvfield keeps inside a quoted
    // cell.
    const std::string address = showcontrols(repairutf8(contact.address), ControlKeep::tabbreaks);
    std::string name = showcontrols(repairutf8(contact.name), ControlKeep::tabbreaks);
    // A name of only white space is dropped, so splitname gets an empty text and the name columns
    // stay empty rather than holding spaces.
    if (blank(name)) name.clear();
    // The split parts fill the first and last name columns in every format; each case moves them
    // into their cells only once.
    NameParts parts = splitname(name);

    switch (format) {
        // Google's list has no display-name column, so the name reaches it only through its split
        // parts, beside one address in the first e-mail value.
        case ExportFormat::csvgoogle:
            set("First Name", std::move(parts.given));
            set("Last Name", std::move(parts.family));
            set("E-mail 1 - Value", address);
            break;
        // Outlook gets the split parts, the whole name as the address's display name, and SMTP as
        // the address type.
        case ExportFormat::csvoutlook:
            set("First Name", std::move(parts.given));
            set("Last Name", std::move(parts.family));
            set("E-mail Address", address);
            set("E-mail Type", "SMTP");
            set("E-mail Display Name", name);
            break;
        // Thunderbird, and any format not named above, gets both the split parts and the whole
        // name as Display Name.
        default:
            set("First Name", std::move(parts.given));
            set("Last Name", std::move(parts.family));
            set("Display Name", name);
            set("Primary Email", address);
            break;
    }
    // The row follows the format's column order, with every column not set left as an empty cell.
    appendrow(fields, out);
}

}  // namespace pellacot::exportparts
