#include "mail/contacttable.hpp"

#include <functional>
#include <string_view>

namespace pellacot::mail {

namespace {

std::uint64_t hashof(std::string_view s) { return std::hash<std::string_view>()(s); }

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

std::uint32_t ContactTable::findorinsert(std::string_view address) {
    if ((people_.size() + 1) * 2 > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = hashof(address) & mask;
    while (slots_[s] != 0) {
        const Person& p = people_[slots_[s] - 1];
        if (text(p.address, p.addresslength) == address) return slots_[s] - 1;
        s = (s + 1) & mask;
    }
    Person p;
    p.address = pool_.size();
    p.addresslength = static_cast<std::uint32_t>(address.size());
    pool_.append(address);
    people_.push_back(p);
    slots_[s] = static_cast<std::uint32_t>(people_.size());
    return static_cast<std::uint32_t>(people_.size() - 1);
}

void ContactTable::vote(Person& person, std::string_view name, bool own, std::uint64_t count, std::int64_t date,
                        std::uint64_t order) {
    std::uint32_t last = none;
    for (std::uint32_t i = person.firstname; i != none; i = names_[i].next) {
        Name& n = names_[i];
        if (n.own == own && text(n.text, n.length) == name) {
            n.count += count;
            if (later(date, order, n.date, n.order)) {
                n.date = date;
                n.order = order;
            }
            return;
        }
        last = i;
    }
    Name n;
    n.text = pool_.size();
    n.length = static_cast<std::uint32_t>(name.size());
    n.own = own;
    n.count = count;
    n.date = date;
    n.order = order;
    pool_.append(name);
    const auto index = static_cast<std::uint32_t>(names_.size());
    names_.push_back(n);
    if (last == none)
        person.firstname = index;
    else
        names_[last].next = index;
}

void ContactTable::beginmessage(std::optional<std::int64_t> date) {
    ++messages_;
    date_ = date;
}

std::uint32_t ContactTable::addoccurrence(std::string_view address, std::string_view name, bool own) {
    const std::uint64_t order = ++occurrences_;
    const std::uint32_t index = findorinsert(address);
    Person& p = people_[index];
    if (p.lastmessage != messages_) {
        p.lastmessage = messages_;
        ++p.messages;
        if (date_) {
            if (*date_ < p.first) p.first = *date_;
            if (*date_ > p.last) p.last = *date_;
        }
    }
    if (!name.empty()) vote(p, name, own, 1, date_.value_or(INT64_MIN), order);
    return index;
}

void ContactTable::add(const MessageAddresses& message) {
    beginmessage(message.date);
    for (const FoundAddress& a : message.addresses) addoccurrence(a.address, a.name, a.field == Field::from);
}

void ContactTable::merge(const ContactTable& later) {
    for (const Person& theirs : later.people_) {
        Person& ours = people_[findorinsert(later.text(theirs.address, theirs.addresslength))];
        ours.messages += theirs.messages;
        if (theirs.first < ours.first) ours.first = theirs.first;
        if (theirs.last > ours.last) ours.last = theirs.last;
        if (theirs.lastmessage != 0) ours.lastmessage = theirs.lastmessage + messages_;
        for (std::uint32_t i = theirs.firstname; i != none; i = later.names_[i].next) {
            const Name& n = later.names_[i];
            vote(ours, later.text(n.text, n.length), n.own, n.count, n.date, n.order + occurrences_);
        }
    }
    messages_ += later.messages_;
    occurrences_ += later.occurrences_;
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
           slots_.capacity() * sizeof(std::uint32_t);
}

}  // namespace pellacot::mail
