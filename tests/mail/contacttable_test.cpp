#include "mail/contacttable.hpp"

#include <gtest/gtest.h>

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

TEST_P(NamingRules, ChoosesTheName) {
    const std::vector<Contact> contacts = tableof(GetParam().messages).contacts();
    ASSERT_FALSE(contacts.empty());
    EXPECT_EQ(contacts[0].address, "a@example.com");
    EXPECT_EQ(contacts[0].name, GetParam().expected);
}

const std::string a = "a@example.com";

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
    EXPECT_EQ(contacts[1], (Contact{"a@example.com", "", 3, 100, 500}));
    EXPECT_EQ(contacts[2], (Contact{"c@example.com", "", 1, std::nullopt, std::nullopt}));
}

// Messages built to make every rule matter: few addresses, few names,
// repeated dates, undated messages, several occurrences per message.
std::vector<Message> randommessages(unsigned seed, int count) {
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

TEST(ContactTable, MergingConsecutivePartsGivesTheWhole) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::vector<Message> messages = randommessages(seed, 60);
        const std::vector<Contact> whole = tableof(messages).contacts();
        for (std::size_t cut = 0; cut <= messages.size(); cut += 7) {
            const std::size_t cut2 = std::min(messages.size(), cut + 13);
            ContactTable first = tableof({messages.begin(), messages.begin() + std::ptrdiff_t(cut)});
            const ContactTable second =
                tableof({messages.begin() + std::ptrdiff_t(cut), messages.begin() + std::ptrdiff_t(cut2)});
            const ContactTable third = tableof({messages.begin() + std::ptrdiff_t(cut2), messages.end()});
            first.merge(second);
            first.merge(third);
            EXPECT_EQ(first.contacts(), whole) << "seed " << seed << ", cuts " << cut << " " << cut2;
            EXPECT_EQ(first.messagecount(), messages.size());
            // Messages added after a merge count on as in the whole.
            ContactTable grown = tableof({messages.begin(), messages.begin() + std::ptrdiff_t(cut)});
            grown.merge(
                tableof({messages.begin() + std::ptrdiff_t(cut), messages.begin() + std::ptrdiff_t(cut2)}));
            for (std::size_t i = cut2; i < messages.size(); ++i) grown.add(addresses(messages[i]));
            EXPECT_EQ(grown.contacts(), whole) << "seed " << seed << ", cut " << cut;
        }
    }
}

TEST(ContactTable, ManyContactsStayCompactAndFindable) {
    ContactTable table;
    MessageAddresses m;
    for (int i = 0; i < 200000; ++i) {
        m.addresses.assign(1, {"person" + std::to_string(i) + "@example.com", "",
                               "Person " + std::to_string(i), Field::from});
        m.addresses[0].written = m.addresses[0].address;
        table.add(m);
    }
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
