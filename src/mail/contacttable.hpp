#pragma once
// Everyone the messages named, one entry per address: how many messages
// named it, the first and last of their dates, and the name it goes by:
// the name a person gives themselves (in the From of their own messages)
// over the names others address them by; among those, the display name seen
// most often, a tie going to the name of the latest message (by its Date;
// messages without one count as earliest, and among equals the later
// occurrence wins).
//
// Entries are kept compact (strings in one pool, open-addressing indexes),
// since a large archive names millions of addresses, and a vote finds its
// name through an index too: a list's address named "X via list" by
// thousands of senders costs no walk over all their names.

#include "common/contact.hpp"
#include "mail/messagereader.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellacot::mail {

class ContactTable {
public:
    // One message's addresses: each address counts one message however
    // often the message names it; every occurrence with a name is a vote
    // for that name.
    void add(const MessageAddresses& message);

    // The same, occurrence by occurrence: a message, then its addresses
    // (lower-cased) with their display names (empty for none), own when the
    // address's own message gives it (its From).
    void beginmessage(std::optional<std::int64_t> date);
    struct Occurrence {
        std::uint32_t index;  // the address's place in contacts()
        bool added;           // new to the table: a run judges doubles by it
    };
    Occurrence addoccurrence(std::string_view address, std::string_view name, bool own = false);

    // Everyone, in the order first seen.
    std::vector<Contact> contacts() const;
    std::size_t size() const { return people_.size(); }
    std::uint64_t messagecount() const { return messages_; }
    // Bytes held, roughly.
    std::size_t memoryused() const;

private:
    static constexpr std::uint32_t none = 0xFFFFFFFF;
    struct Person {
        std::uint64_t address;  // offset in pool_
        std::uint32_t addresslength;
        std::uint32_t firstname = none;  // index in names_ of its newest name
        std::int64_t first = INT64_MAX;  // no dates while first > last
        std::int64_t last = INT64_MIN;
        std::uint64_t messages = 0;
        std::uint64_t lastmessage = 0;  // the message that counted last
    };
    struct Name {
        std::uint64_t text;  // offset in pool_
        std::uint32_t length;
        std::uint32_t person;       // index in people_
        std::uint32_t next = none;  // the person's name before this one, for contacts()
        bool own = false;           // given in the address's own From
        std::uint64_t count = 0;
        // The latest occurrence: its message's date (INT64_MIN for none),
        // then its number among all occurrences.
        std::int64_t date = INT64_MIN;
        std::uint64_t order = 0;
    };

    std::string_view text(std::uint64_t offset, std::uint32_t length) const {
        return std::string_view(pool_).substr(offset, length);
    }
    // The person's index, and whether it was added now.
    std::pair<std::uint32_t, bool> findorinsert(std::string_view address);
    void grow();
    void grownames();
    void vote(std::uint32_t person, std::string_view name, bool own, std::int64_t date, std::uint64_t order);

    friend struct ContactTableProbe;  // the tests' view of the work a vote does

    std::string pool_;
    std::vector<Person> people_;
    std::vector<Name> names_;
    std::vector<std::uint32_t> slots_;      // person index + 1; 0 is free
    std::vector<std::uint32_t> nameslots_;  // by person and name: name index + 1; 0 is free
    std::uint64_t namecomparisons_ = 0;     // stored names a vote compared its name with
    std::uint64_t messages_ = 0;
    std::uint64_t occurrences_ = 0;
    std::optional<std::int64_t> date_;
};

}  // namespace pellacot::mail
