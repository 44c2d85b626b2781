#pragma once
// What contacts mode does with the contact table once every message is
// read: the owner found, each contact's messages from them and from the
// owner counted, people mode's rules applied, and the contacts chosen and
// ordered as the request asks. The job then passes each through the exclude
// filter and writes it, as it writes what it finds during a scan.

#include "common/contact.hpp"
#include "engine/job.hpp"
#include "mail/people.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellacot {

// Whether a request makes the run write its contacts once all messages are
// read (people mode, an order, limits) rather than as it finds them.
bool writesatend(const HarvestRequest& request);

// The owner addresses a user typed (--me, the window's field): separated by
// commas, semicolons or blanks, each a valid address; lower-cased. An error
// naming the first that is none.
std::optional<std::vector<std::string>> parseowneraddresses(std::string_view text, std::string& error);

// The refusals of the people and order settings: they need contacts mode,
// and each owner address must be an address.
std::optional<HarvestError> checkcontactsrequest(const HarvestRequest& request);

struct ContactsStage {
    std::vector<Contact> contacts;  // the ones to write, in their order
    mail::Owner owner;
    std::optional<mail::PeopleCounts> people;  // people mode
};

// What contacts mode decided beyond the addresses, a sentence a line:
// whose archive it is (when the run looked), what people mode kept and left
// out, what the filter left out. Nothing for a run that decided none of it.
std::vector<std::string> contactssummary(const HarvestResult& result, const ExcludeFilter& filter);

// all: the contact table's contacts, in its order.
ContactsStage finishcontacts(const HarvestRequest& request, std::vector<Contact> all,
                             const mail::Correspondence& correspondence);

}  // namespace pellacot
