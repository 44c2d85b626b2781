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
    return opensinspreadsheet(path) && needsapostrophe(address) ? spreadsheettext(address)
                                                                : std::string(address);
}

bool createoutputfile(const std::string& path, bool header) {
    return writewholefile(path, header ? std::string(headerline) + std::string(crlf) : std::string());
}

bool appendaddress(const std::string& path, std::string_view address, std::string_view separator) {
    std::string bytes = outputentry(path, address);
    bytes.append(separator);
    return appendtofile(path, bytes);
}

bool rewritesorted(const std::string& path, const std::vector<std::string>& entries) {
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const std::string& entry : entries) lines.push_back(outputentry(path, entry));
    // The output file holds the user's results: a failed rewrite must leave it whole.
    return replacefile(path, joinlines(lines));
}

}  // namespace pellacot
