#include "mail/contacttable.hpp"

#include <functional>
#include <string_view>

namespace pellacot::mail {

namespace {

std::uint64_t hashof(std::string_view s) { return std::hash<std::string_view>()(s); }

// A name is looked up with its person: one person's names spread over the
// index like everyone's, and the same name of two people lands apart.
std::uint64_t namehash(std::uint32_t person, std::string_view name) {
    return hashof(name) ^ ((person + 1) * 0x9E3779B97F4A7C15ull);
}

bool later(std::int64_t date, std::uint64_t order, std::int64_t thandate, std::uint64_t thanorder) {
    return date != thandate ? date > thandate : order > thanorder;
}

}  // namespace

void ContactTable::grow() {
    std::vector<std::uint32_t> slots(slots_.empty() ? 1024 : slots_.size() * 2, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t i = 0; i < people_.size(); ++i) {
        std::size_t s = hashof(text(people_[i].address, people_[i].addresslength)) & mask;
        while (slots[s] != 0) s = (s + 1) & mask;
        slots[s] = i + 1;
    }
    slots_.swap(slots);
}

std::pair<std::uint32_t, bool> ContactTable::findorinsert(std::string_view address) {
    if ((people_.size() + 1) * 2 > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = hashof(address) & mask;
    while (slots_[s] != 0) {
        const Person& p = people_[slots_[s] - 1];
        if (text(p.address, p.addresslength) == address) return {slots_[s] - 1, false};
        s = (s + 1) & mask;
    }
    Person p;
    p.address = pool_.size();
    p.addresslength = static_cast<std::uint32_t>(address.size());
    pool_.append(address);
    people_.push_back(p);
    slots_[s] = static_cast<std::uint32_t>(people_.size());
    return {static_cast<std::uint32_t>(people_.size() - 1), true};
}

void ContactTable::grownames() {
    std::vector<std::uint32_t> slots(nameslots_.empty() ? 1024 : nameslots_.size() * 2, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t i = 0; i < names_.size(); ++i) {
        std::size_t s = namehash(names_[i].person, text(names_[i].text, names_[i].length)) & mask;
        while (slots[s] != 0) s = (s + 1) & mask;
        slots[s] = i + 1;
    }
    nameslots_.swap(slots);
}

void ContactTable::vote(std::uint32_t person, std::string_view name, bool own, std::int64_t date,
                        std::uint64_t order) {
    if ((names_.size() + 1) * 2 > nameslots_.size()) grownames();
    const std::size_t mask = nameslots_.size() - 1;
    std::size_t s = namehash(person, name) & mask;
    while (nameslots_[s] != 0) {
        Name& n = names_[nameslots_[s] - 1];
        if (n.person == person) {
            ++namecomparisons_;
            if (n.own == own && text(n.text, n.length) == name) {
                ++n.count;
                if (later(date, order, n.date, n.order)) {
                    n.date = date;
                    n.order = order;
                }
                return;
            }
        }
        s = (s + 1) & mask;
    }
    Name n;
    n.text = pool_.size();
    n.length = static_cast<std::uint32_t>(name.size());
    n.person = person;
    n.next = people_[person].firstname;
    n.count = 1;
    n.own = own;
    n.date = date;
    n.order = order;
    pool_.append(name);
    names_.push_back(n);
    const auto index = static_cast<std::uint32_t>(names_.size());
    nameslots_[s] = index;
    people_[person].firstname = index - 1;
}

void ContactTable::beginmessage(std::optional<std::int64_t> date) {
    ++messages_;
    date_ = date;
}

ContactTable::Occurrence ContactTable::addoccurrence(std::string_view address, std::string_view name,
                                                     bool own) {
    const std::uint64_t order = ++occurrences_;
    const auto [index, added] = findorinsert(address);
    Person& p = people_[index];
    if (p.lastmessage != messages_) {
        p.lastmessage = messages_;
        ++p.messages;
        if (date_) {
            if (*date_ < p.first) p.first = *date_;
            if (*date_ > p.last) p.last = *date_;
        }
    }
    if (!name.empty()) vote(index, name, own, date_.value_or(INT64_MIN), order);
    return {index, added};
}

void ContactTable::add(const MessageAddresses& message) {
    beginmessage(message.date);
    for (const FoundAddress& a : message.addresses) addoccurrence(a.address, a.name, a.field == Field::from);
}

std::vector<Contact> ContactTable::contacts() const {
    std::vector<Contact> out;
    out.reserve(people_.size());
    for (const Person& p : people_) {
        Contact c;
        c.address = text(p.address, p.addresslength);
        c.messages = static_cast<std::int64_t>(p.messages);
        if (p.first <= p.last) {
            c.first = p.first;
            c.last = p.last;
        }
        const Name* best = nullptr;
        for (std::uint32_t i = p.firstname; i != none; i = names_[i].next) {
            const Name& n = names_[i];
            if (best == nullptr || (n.own && !best->own) ||
                (n.own == best->own &&
                 (n.count > best->count ||
                  (n.count == best->count && later(n.date, n.order, best->date, best->order)))))
                best = &n;
        }
        if (best != nullptr) c.name = text(best->text, best->length);
        out.push_back(std::move(c));
    }
    return out;
}

std::size_t ContactTable::memoryused() const {
    return pool_.capacity() + people_.capacity() * sizeof(Person) + names_.capacity() * sizeof(Name) +
           (slots_.capacity() + nameslots_.capacity()) * sizeof(std::uint32_t);
}

}  // namespace pellacot::mail
