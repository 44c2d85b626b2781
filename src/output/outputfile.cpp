#include "output/outputfile.hpp"

#include "common/textfile.hpp"

namespace pellacot {

bool createoutputfile(const std::string& path, bool header) {
    return writewholefile(path, header ? std::string(headerline) + std::string(crlf) : std::string());
}

bool appendaddress(const std::string& path, std::string_view address, std::string_view separator) {
    std::string bytes;
    bytes.reserve(address.size() + separator.size());
    bytes.append(address).append(separator);
    return appendtofile(path, bytes);
}

bool rewritesorted(const std::string& path, const std::vector<std::string>& entries) {
    // The output file holds the user's results: a failed rewrite must leave it whole.
    return replacefile(path, joinlines(entries));
}

}  // namespace pellacot
