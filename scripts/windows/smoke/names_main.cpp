// Prints the mailboxes GMime finds in a few address headers, one per line as
// "name <address>" with the name's UTF-8 bytes in hex after it, so the caller
// can compare the output exactly whatever the console does with non-ASCII.
#include <cstdio>
#include <string>

#include "mimenames.hpp"

namespace {

std::string hex(const std::string& text) {
    std::string out;
    char buf[4];
    for (unsigned char c : text) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

}  // namespace

int main() {
    const std::string headers[] = {
        "=?iso-8859-1?q?J=F6rg?= <j@example.com>",
        "J\xF6rg Raw <r@example.com>",
    };
    for (const auto& header : headers)
        for (const auto& mb : smoke::parsemailboxes(header))
            std::printf("%s <%s> %s\n", mb.name.c_str(), mb.address.c_str(), hex(mb.name).c_str());
    return 0;
}
