#pragma once
// One harvested person: an address with what the messages said about it.
// The byte scan fills only the address (and counts); reading messages fills
// the rest. Export writers turn a list of these into address-book files.

#include <cstdint>
#include <optional>
#include <string>

namespace pellacot {

struct Contact {
    std::string address;  // lower-cased, as the output file holds it
    std::string name;     // UTF-8 display name; empty when none was seen
    std::int64_t messages = 0;
    // Dates of the first and last message (seconds since 1970-01-01 UTC),
    // when a message with a readable Date header named this address.
    std::optional<std::int64_t> first;
    std::optional<std::int64_t> last;
    // Reading messages: those it sent (its address in their From), and
    // those the archive's owner sent it (in their To, Cc or Bcc).
    std::int64_t fromthem = 0;
    std::int64_t fromowner = 0;

    bool operator==(const Contact&) const = default;
};

}  // namespace pellacot
