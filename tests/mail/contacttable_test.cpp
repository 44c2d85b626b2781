/*
 * Checks `ContactTable`, which takes each message's addresses in turn and keeps, per address, in
 * first-seen order: the number of messages, the first and last date, and a name chosen by vote.
 * Test messages are lists of address–name occurrences, turned into `MessageAddresses` by
 * `addresses` and fed in by `tableof`. Parameterized cases fix each naming rule. `reference`
 * restates the rules naively and is compared with the table on random input. A probe reads a
 * private counter to show that votes use an index, and a large load bounds memory per contact. The
 * lower-level calls are `beginmessage` followed by `addoccurrence`.
 */
#include "mail/contacttable.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace pellacot::mail {
namespace {

struct Occurrence {
    std::string address;
    std::string name;
};

struct Message {
    std::optional<std::int64_t> date;
    std::vector<Occurrence> occurrences;
};

// Each occurrence is written exactly as its address, all in the To field. The message's date, or
// its absence, carries over.
MessageAddresses addresses(const Message& m) {
    MessageAddresses out;
    out.date = m.date;
    for (const Occurrence& o : m.occurrences)
        out.addresses.push_back({o.address, o.address, o.name, Field::to});
    return out;
}

ContactTable tableof(const std::vector<Message>& messages) {
    ContactTable table;
    for (const Message& m : messages) table.add(addresses(m));
    return table;
}

struct Naming {
    const char* name;
    std::vector<Message> messages;
    std::string expected;  // the name of a@example.com
};

void PrintTo(const Naming& n, std::ostream* os) { *os << n.name; }

class NamingRules : public ::testing::TestWithParam<Naming> {};

// a is always the first address seen in these cases, so it is contacts[0].
TEST_P(NamingRules, ChoosesTheName) {
    const std::vector<Contact> contacts = tableof(GetParam().messages).contacts();
    ASSERT_FALSE(contacts.empty());
    EXPECT_EQ(contacts[0].address, "a@example.com");
    EXPECT_EQ(contacts[0].name, GetParam().expected);
}

const std::string a = "a@example.com";

// Most votes wins, then the latest message date, then the later occurrence. An undated message
// loses the date comparison to any dated one. "Al" wins 2 to 1 over "Alan", though "Alan" is
// newer.
INSTANTIATE_TEST_SUITE_P(
    Table, NamingRules,
    ::testing::Values(
        Naming{"MostFrequentWins", {{100, {{a, "Al"}}}, {200, {{a, "Alan"}}}, {50, {{a, "Al"}}}}, "Al"},
        Naming{"TieGoesToTheLatestDateNotTheLastRead", {{300, {{a, "Late"}}}, {100, {{a, "Early"}}}}, "Late"},
        Naming{"TieOnTheDateGoesToTheLaterOccurrence",
               {{100, {{a, "First"}}}, {100, {{a, "Second"}}}},
               "Second"},
        Naming{"WithinAMessageTheLaterField", {{100, {{a, "To name"}, {a, "From name"}}}}, "From name"},
        Naming{"UndatedCountsAsEarliest", {{std::nullopt, {{a, "Undated"}}}, {5, {{a, "Dated"}}}}, "Dated"},
        Naming{"EmptyNamesDoNotVote",
               {{1, {{a, "Named"}}}, {2, {{a, ""}}}, {3, {{a, ""}}}, {4, {{a, ""}}}},
               "Named"},
        Naming{"NeverNamed", {{1, {{a, ""}}}, {2, {{a, ""}}}}, ""},
        Naming{"EveryOccurrenceVotes",
               {{1, {{a, "Twice"}, {a, "Twice"}}}, {2, {{a, "Once"}}}, {3, {{a, "Other"}}}},
               "Twice"},
        Naming{"NamesDifferingInCaseAreDifferent",
               {{1, {{a, "al"}}}, {2, {{a, "Al"}}}, {3, {{a, "al"}}}},
               "al"}),
    [](const ::testing::TestParamInfo<Naming>& info) { return std::string(info.param.name); });

// An address counts once per message however often it occurs there. Undated messages leave `first`
// and `last` untouched, and the message with no addresses still counts toward `messagecount`.
TEST(ContactTable, CountsMessagesAndDatesInFirstSeenOrder) {
    const std::vector<Message> messages = {
        {500, {{"b@example.com", "B"}, {"a@example.com", ""}, {"b@example.com", "B"}}},
        {std::nullopt, {{"c@example.com", ""}, {"a@example.com", ""}}},
        {100, {{"a@example.com", ""}}},
        {900, {}},
    };
    ContactTable table = tableof(messages);
    EXPECT_EQ(table.messagecount(), 4u);
    const std::vector<Contact> contacts = table.contacts();
    ASSERT_EQ(contacts.size(), 3u);
    EXPECT_EQ(contacts[0], (Contact{"b@example.com", "B", 1, 500, 500}));
    // a occurs in three messages dated 500, none and 100: 3 messages, first 100, last 500, and
    // never a name.
    EXPECT_EQ(contacts[1], (Contact{"a@example.com", "", 3, 100, 500}));
    EXPECT_EQ(contacts[2], (Contact{"c@example.com", "", 1, std::nullopt, std::nullopt}));
}

// Messages built to make every rule matter: few addresses, few names,
// repeated dates, undated messages, several occurrences per message.
std::vector<Message> randommessages(unsigned seed, int count) {
    // A fixed seed makes each run repeat. About four messages in five get a date from 0 to 19,
    // each message has 0 to 3 occurrences among 12 addresses, and two of the six names are empty,
    // so they cast no vote.
    std::mt19937 rng(seed);
    std::vector<Message> messages;
    const std::vector<std::string> names = {"", "", "Ann", "Bob", "Ann B", "ann"};
    for (int i = 0; i < count; ++i) {
        Message m;
        if (rng() % 5 != 0) m.date = std::int64_t(rng() % 20);
        const int n = int(rng() % 4);
        for (int k = 0; k < n; ++k)
            m.occurrences.push_back(
                {"p" + std::to_string(rng() % 12) + "@example.com", names[rng() % names.size()]});
        messages.push_back(m);
    }
    return messages;
}

// The rules spelt out the plain way: every vote kept, the name chosen by
// looking at all of them.
std::vector<Contact> reference(const std::vector<Message>& messages) {
    struct Vote {
        std::string name;
        std::int64_t date;
        std::size_t order;
    };
    std::vector<Contact> contacts;
    std::vector<std::vector<Vote>> votes;
    std::size_t order = 0;
    for (std::size_t m = 0; m < messages.size(); ++m) {
        std::vector<std::size_t> counted;
        for (const Occurrence& o : messages[m].occurrences) {
            // `order` runs across all messages, so it ranks every occurrence uniquely for the last
            // tie-break.
            ++order;
            std::size_t i = 0;
            while (i < contacts.size() && contacts[i].address != o.address) ++i;
            if (i == contacts.size()) {
                contacts.push_back({o.address, "", 0, std::nullopt, std::nullopt});
                votes.emplace_back();
            }
            Contact& c = contacts[i];
            // `counted` holds the addresses already counted for this message, so repeats within a
            // message do not add to its count or dates.
            if (std::find(counted.begin(), counted.end(), i) == counted.end()) {
                counted.push_back(i);
                ++c.messages;
                if (const auto date = messages[m].date) {
                    c.first = c.first ? std::min(*c.first, *date) : *date;
                    c.last = c.last ? std::max(*c.last, *date) : *date;
                }
            }
            // An undated vote gets `INT64_MIN` as its date, so in the date comparison any dated
            // vote beats it.
            if (!o.name.empty()) votes[i].push_back({o.name, messages[m].date.value_or(INT64_MIN), order});
        }
    }
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        // The value compares as a pair: count first, then the latest (date, order). Strict `>`
        // over these unique orders picks one best name.
        std::map<std::string, std::pair<std::size_t, std::pair<std::int64_t, std::size_t>>> tally;
        for (const Vote& v : votes[i]) {
            auto& [count, latest] = tally[v.name];
            ++count;
            latest = std::max(latest, std::pair{v.date, v.order});
        }
        const std::pair<std::size_t, std::pair<std::int64_t, std::size_t>>* best = nullptr;
        for (const auto& [name, score] : tally)
            if (best == nullptr || score > *best) {
                best = &score;
                contacts[i].name = name;
            }
    }
    return contacts;
}

TEST(ContactTable, AgreesWithTheRulesSpeltOut) {
    // 40 seeds of 80 messages each.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const std::vector<Message> messages = randommessages(seed, 80);
        EXPECT_EQ(tableof(messages).contacts(), reference(messages)) << "seed " << seed;
    }
}

// `added` is true only the first time an address is seen, whatever the message or name.
TEST(ContactTable, AnAddressIsNewOnlyTheFirstTime) {
    ContactTable table;
    table.beginmessage(1);
    EXPECT_TRUE(table.addoccurrence("a@example.com", "A").added);
    EXPECT_FALSE(table.addoccurrence("a@example.com", "").added);
    EXPECT_TRUE(table.addoccurrence("b@example.com", "").added);
    table.beginmessage(std::nullopt);
    EXPECT_FALSE(table.addoccurrence("b@example.com", "B").added);
}

}  // namespace

// How many stored names the votes compared theirs with.
struct ContactTableProbe {
    // Reads the table's private comparison counter, which this probe may see.
    static std::uint64_t namecomparisons(const ContactTable& table) { return table.namecomparisons_; }
};

namespace {

// A mailing list's address is given a new name by every sender ("Ann via
// the list", "Bob via the list", ...), and every one of them again in later
// messages: a vote finds its name among thousands without looking at them
// all.
TEST(ContactTable, AVoteDoesNotLookAtEveryNameTheAddressHas) {
    constexpr int senders = 5000;
    ContactTable table;
    std::uint64_t votes = 0;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < senders; ++i) {
            // Dates run from 0 to 9999, so sender 4999 in the second round votes last and latest.
            table.beginmessage(round * senders + i);
            table.addoccurrence("list@example.com", "Sender " + std::to_string(i) + " via the list");
            ++votes;
        }
    const std::vector<Contact> contacts = table.contacts();
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].messages, 2 * senders);
    EXPECT_EQ(contacts[0].name, "Sender " + std::to_string(senders - 1) + " via the list")
        << "every name twice: the tie goes to the latest";
    // A walk over the address's names compares about senders * senders
    // times; an index, a few times per vote.
    EXPECT_LT(ContactTableProbe::namecomparisons(table), 4 * votes);
}

TEST(ContactTable, ManyContactsStayCompactAndFindable) {
    ContactTable table;
    MessageAddresses m;
    // 200000 distinct named senders. `m` is reused and `assign` replaces its one address each
    // time, and `m.date` stays unset.
    for (int i = 0; i < 200000; ++i) {
        m.addresses.assign(1, {"person" + std::to_string(i) + "@example.com", "",
                               "Person " + std::to_string(i), Field::from});
        m.addresses[0].written = m.addresses[0].address;
        table.add(m);
    }
    // Every even-numbered address comes back unnamed, so contact 1234 has two messages and 1235
    // one, with its first name kept.
    for (int i = 0; i < 200000; i += 2) {
        m.addresses.assign(1, {"person" + std::to_string(i) + "@example.com", "", "", Field::to});
        table.add(m);
    }
    const std::vector<Contact> contacts = table.contacts();
    ASSERT_EQ(contacts.size(), 200000u);
    EXPECT_EQ(contacts[1234].address, "person1234@example.com");
    EXPECT_EQ(contacts[1234].messages, 2);
    EXPECT_EQ(contacts[1235].messages, 1);
    EXPECT_EQ(contacts[1235].name, "Person 1235");
    // A map of std::string keys to records holding a std::string name and a
    // map of name votes takes well over 250 bytes a contact here; the table
    // keeps its strings in one pool and its records flat.
    EXPECT_LT(table.memoryused(), 200000u * 200);
}

}  // namespace
}  // namespace pellacot::mail
