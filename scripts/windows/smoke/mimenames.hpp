#pragma once

#include <string>
#include <vector>

namespace smoke {

struct Mailbox {
    std::string name;  // UTF-8
    std::string address;
};

// The mailboxes of an address header as GMime reads it: encoded words
// decoded, raw 8-bit text taken as UTF-8 or else Latin-1.
std::vector<Mailbox> parsemailboxes(const std::string& header);

}  // namespace smoke
