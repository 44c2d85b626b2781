#include "output/outputfile.hpp"

#include "common/strings.hpp"
#include "common/textfile.hpp"
#include "output/exporttext.hpp"

namespace pellacot {

bool opensinspreadsheet(std::string_view path) {
    constexpr std::string_view extension = ".csv";
    return path.size() >= extension.size() &&
           equalsnocase(path.substr(path.size() - extension.size()), extension);
}

bool needsapostrophe(std::string_view address) {
    if (!startslikeformula(address)) return false;
    return address.front() != '-' ||
           address.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-@") !=
               std::string_view::npos;
}

std::string outputentry(std::string_view path, std::string_view address) {
    std::string entry;
    AddressLines::outputfile(path, {}).add(address, entry);
    return entry;
}

AddressLines AddressLines::outputfile(std::string_view path, std::string separator) {
    return {opensinspreadsheet(path) ? Entry::spreadsheet : Entry::asfound, std::move(separator)};
}

void AddressLines::add(std::string_view address, std::string& out) const {
    switch (entry_) {
        case Entry::asfound:
            out += address;
            break;
        case Entry::spreadsheet:
            if (needsapostrophe(address))
                out += spreadsheettext(address);
            else
                out += address;
            break;
        case Entry::visible:
            out += showcontrols(repairutf8(address), ControlKeep::tab);
            break;
    }
    out += lineend_;
}

bool createoutputfile(const std::string& path, bool header) {
    return writewholefile(path, header ? std::string(headerline) + std::string(crlf) : std::string());
}

bool appendaddress(const std::string& path, std::string_view address, std::string_view separator) {
    std::string bytes;
    AddressLines::outputfile(path, std::string(separator)).add(address, bytes);
    return appendtofile(path, bytes);
}

bool rewritesorted(const std::string& path, const std::vector<std::string>& entries) {
    const AddressLines lines = AddressLines::outputfile(path, std::string(crlf));
    std::string bytes;
    for (const std::string& entry : entries) lines.add(entry, bytes);
    // The output file holds the user's results: a failed rewrite must leave it whole.
    return replacefile(path, bytes);
}

}  // namespace pellacot
