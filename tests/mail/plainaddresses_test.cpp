#include "mail/plainaddresses.hpp"

#include "common/strings.hpp"
#include "mail/messagereader.hpp"
#include "mail/mimeparser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellacot::mail {
namespace {

struct Mailbox {
    std::string written;
    std::string name;  // tidied
    bool operator==(const Mailbox&) const = default;
};

void PrintTo(const Mailbox& m, std::ostream* os) { *os << m.written << " / " << m.name; }

// What GMime makes of the value, kept as a reader keeps it: the addresses
// our rule takes, with their names tidied.
std::vector<Mailbox> bygmime(const std::string& value) {
    const ParserOptionsPtr options = newparseroptions();
    std::vector<Mailbox> out;
    const GPtr<InternetAddressList> list{internet_address_list_parse(options.get(), value.c_str())};
    if (!list) return out;
    for (int i = 0; i < internet_address_list_length(list.get()); ++i) {
        InternetAddress* a = internet_address_list_get_address(list.get(), i);
        if (!INTERNET_ADDRESS_IS_MAILBOX(a)) continue;
        const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
        const char* name = internet_address_get_name(a);
        out.push_back({addr, name != nullptr ? tidyname(name, addr) : ""});
    }
    return out;
}

struct PlainCase {
    const char* value;
    bool plain;  // read here; else left to GMime
};

// Every list read here reads as GMime reads it; the others are declined.
TEST(PlainAddresses, AgreeWithGmimeOrDecline) {
    const PlainCase cases[] = {
        {"a@example.com", true},
        {"  a@example.com  ", true},
        {"a@example.com,b@example.org , c@example.net", true},
        {"John Smith <john@example.com>", true},
        {"John   Smith\t<john@example.com>, <bare@example.com>,Jane <Jane.Roe@Example.COM>", true},
        {"Joe Q. Public <john.q.public@example.com>", true},
        {"O'Brien-Smith <ob+tag@sub.example.co.uk>", true},
        {"<only@example.com>", true},
        {"x@example.com <x@example.com>", false},     // a name with an '@'
        {"\"Doe, John\" <john@example.com>", false},  // quotes
        {"jane@example.com (Jane Roe)", false},       // a comment
        {"Friends: a@example.com;", false},           // a group
        {"=?UTF-8?Q?J=C3=BCrgen?= <j@example.com>", false},
        {"John <@route.example:john@example.com>", false},
        {"john . doe @ example . com", false},
        {"foo@localhost", false},  // our rule rejects it: GMime decides
        {"a@b..com, ok@example.com", false},
        {"x@xn--bcher-kva.example", false},  // GMime shows it decoded
        {"a@example.com,", false},           // an empty item
        {"a@example.com,,b@example.com", false},
        {"John a@example.com", false},
        {"John <a@example.com> trailing", false},
        {"", false},
        {"nobody", false},
    };
    initmime();
    std::vector<PlainAddress> found;
    for (const PlainCase& c : cases) {
        const bool plain = readplainaddresses(c.value, found);
        EXPECT_EQ(plain, c.plain) << c.value;
        if (!plain) continue;
        std::vector<Mailbox> ours;
        for (const PlainAddress& a : found)
            ours.push_back({std::string(a.address), a.name.empty() ? "" : tidyname(a.name, a.address)});
        EXPECT_EQ(ours, bygmime(c.value)) << c.value;
    }
}

}  // namespace
}  // namespace pellacot::mail
