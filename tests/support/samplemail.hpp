#pragma once
// Mail the tests of several front ends read alike.

#include <string>
#include <string_view>

namespace pellacot::testing {

// An mbox of one message from "Doe, John" (a name with a comma) to a bare
// address, with a Message-ID that looks like an address and the body given.
inline std::string johndoembox(std::string_view body) {
    return "From a@b Mon Jan  6 10:00:00 2003\n"
           "From: \"Doe, John\" <John.Doe@Example.org>\n"
           "To: ann@example.org\n"
           "Message-ID: <id.1234@mailhost.example.net>\n"
           "Date: Mon, 6 Jan 2003 10:00:00 +0000\n"
           "\n" +
           std::string(body);
}

}  // namespace pellacot::testing
