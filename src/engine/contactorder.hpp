#pragma once
// The order and the choice of the contacts a run gives: by messages, by the
// latest message, by name or by address, and only those with enough
// messages or with messages in a span of dates.

#include "common/contact.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellacot {

enum class ContactOrder {
    appearance,  // as first found
    count,       // most messages first; then the latest last message, then as first found
    recent,      // the latest last message first (undated ones last); then most messages
    name,        // by name, letter case aside (unnamed ones last, by address); then by address
    address,     // by address
};

// The names --sort takes, in the order --help lists them: count, recent,
// name, address.
const std::vector<std::string>& contactordernames();
std::optional<ContactOrder> parsecontactorder(std::string_view name);

// Sorts stably: contacts equal in the order keep the order they were in.
void sortcontacts(std::vector<Contact>& contacts, ContactOrder order);

struct ContactLimits {
    // At least this many messages name the contact.
    std::int64_t minmessages = 0;
    // A message of the contact's on or after this time (its last one), or
    // before it (its first one); seconds since 1970-01-01 UTC. A contact
    // without dated messages has none of either.
    std::optional<std::int64_t> after;
    std::optional<std::int64_t> before;

    bool any() const { return minmessages > 1 || after || before; }
    bool admits(const Contact& contact) const;
    bool operator==(const ContactLimits&) const = default;
};

// A day as YYYY-MM-DD (or YYYY-MM, YYYY: its first day): the start of that
// day in UTC, seconds since 1970-01-01. Nothing for any other text or a day
// that does not exist (2023-02-30).
std::optional<std::int64_t> parseday(std::string_view text);

}  // namespace pellacot
