// Feeds mbox files and messages to the mbox reader, the message reader
// (GMime underneath) and the contact table, and checks what comes out.
//
// Input: byte 0 bit 0 reads mbox quoting as mboxo (else mboxrd), bit 1 also
// reads the bodies; the rest is the file (an mbox when it starts with
// "From ", else one message).
// Properties: reading for headers only gives the same messages, each the
// header of the full one, and the same addresses, date and fields left
// unread; a NUL byte in a field's value reads as a blank; every address is valid
// and the lower-cased form of what was written; every name is tidy UTF-8 and
// not the address itself; the contact table holds each address once, with
// a name it was given and no more messages than were read. Inputs up to a few hundred kilobytes
// reach what only large messages do: fields read in pieces, groups and
// MIME parts nested thousands deep (the reading must neither crash nor
// exhaust the stack).

#include "common/strings.hpp"
#include "fuzzsupport.hpp"
#include "mail/addressrule.hpp"
#include "mail/contacttable.hpp"
#include "mail/headerfields.hpp"
#include "mail/mboxsource.hpp"
#include "mail/messagereader.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace pellacot;
using pellacotfuzz::show;

namespace {

std::vector<std::string> readall(std::string_view bytes, mail::SourceOptions options) {
    const bool mbox = bytes.substr(0, 5) == "From ";
    mail::MboxSource source(std::make_unique<mail::MemoryBytes>(bytes), options,
                            mbox ? mail::MboxSource::Layout::mbox : mail::MboxSource::Layout::single);
    std::vector<std::string> texts;
    std::size_t total = 0;
    for (;;) {
        const mail::Pulled p = source.next();
        if (p.kind == mail::Pulled::Kind::end) break;
        FUZZ_CHECK(p.kind == mail::Pulled::Kind::message, "a failure reading memory: " + p.error);
        total += p.text.size();
        FUZZ_CHECK(total <= bytes.size(), "more text than the file holds");
        texts.emplace_back(p.text);
    }
    FUZZ_CHECK(source.consumed() == source.total(), "progress did not reach the total");
    return texts;
}

bool validutf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

void checkaddresses(const mail::MessageAddresses& found) {
    for (const mail::FoundAddress& a : found.addresses) {
        FUZZ_CHECK(mail::isvalidaddress(a.written), "invalid address " + show(a.written));
        FUZZ_CHECK(a.address == lowerascii(a.written),
                   show(a.address) + " is not " + show(a.written) + " lower-cased");
        FUZZ_CHECK(validutf8(a.name), "name not UTF-8: " + show(a.name));
        FUZZ_CHECK(a.name.find_first_of("\r\n\t") == std::string::npos,
                   "line break or tab in name " + show(a.name));
        FUZZ_CHECK(a.name.empty() || (a.name.front() != ' ' && a.name.back() != ' '),
                   "untrimmed name " + show(a.name));
        FUZZ_CHECK(a.name.find("  ") == std::string::npos, "double space in name " + show(a.name));
        FUZZ_CHECK(!equalsnocase(a.name, a.written), "the address as name: " + show(a.name));
        FUZZ_CHECK(a.field != mail::Field::body || a.name.empty(), "a body address with a name");
    }
}

// The header with every NUL byte in a field's value made a blank; false when
// a NUL stands where a blank would change the fields themselves: at the
// start of a line (making it a continuation) or before a field's colon.
bool blankvalues(const std::string& header, std::string& out) {
    out = header;
    std::size_t linestart = 0;
    bool invalue = false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\n' || c == '\r') {
            linestart = i + 1;
            invalue = false;
        } else if (i == linestart && (c == ' ' || c == '\t')) {
            invalue = true;  // a continuation line
        } else if (c == ':') {
            invalue = true;
        } else if (c == '\0') {
            if (!invalue) return false;
            out[i] = ' ';
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    mail::SourceOptions options;
    options.mboxformat = (data[0] & 1) ? mail::MboxFormat::o : mail::MboxFormat::rd;
    const bool bodies = data[0] & 2;

    const std::vector<std::string> full = readall(bytes, options);
    options.headersonly = true;
    const std::vector<std::string> heads = readall(bytes, options);
    FUZZ_CHECK(full.size() == heads.size(), "headers only gave another number of messages");

    static mail::MessageReader headerreader;
    static mail::MessageReader bodyreader({true});
    mail::MessageReader& reader = bodies ? bodyreader : headerreader;
    mail::MessageAddresses a, b, c;
    mail::ContactTable table;
    std::map<std::string, std::set<std::string>> names;  // by address, with "" for none
    for (std::size_t i = 0; i < full.size(); ++i) {
        std::size_t resume = 0;
        const std::size_t end = mail::findheaderend(full[i], resume);
        FUZZ_CHECK(heads[i] == (end == std::string::npos ? full[i] : full[i].substr(0, end)),
                   "message " + std::to_string(i) + " read for its header: " + show(heads[i].substr(0, 60)));
        reader.read(full[i], a);
        checkaddresses(a);
        headerreader.read(heads[i], b);
        checkaddresses(b);
        std::size_t headeraddresses = 0;
        while (headeraddresses < a.addresses.size() &&
               a.addresses[headeraddresses].field != mail::Field::body)
            ++headeraddresses;
        FUZZ_CHECK(headeraddresses == b.addresses.size() &&
                       std::equal(b.addresses.begin(), b.addresses.end(), a.addresses.begin()),
                   "the header alone gave other addresses");
        FUZZ_CHECK(a.date == b.date, "the header alone gave another date");
        FUZZ_CHECK(a.unreadfields == b.unreadfields, "the header alone left other fields unread");
        FUZZ_CHECK(a.unreadparts >= 0 && (bodies || a.unreadparts == 0), "parts left unread without texts");
        std::string blanked;
        if (heads[i].find('\0') != std::string::npos && blankvalues(heads[i], blanked)) {
            headerreader.read(blanked, c);
            FUZZ_CHECK(c.addresses == b.addresses && c.date == b.date,
                       "a NUL byte in the header read otherwise than a blank");
        }
        table.add(a);
        for (const mail::FoundAddress& found : a.addresses) names[found.address].insert(found.name);
    }
    const std::vector<Contact> contacts = table.contacts();
    FUZZ_CHECK(contacts.size() == names.size(), "the contact table holds another number of addresses");
    for (const Contact& contact : contacts) {
        const auto given = names.find(contact.address);
        FUZZ_CHECK(given != names.end() && given->second.contains(contact.name),
                   "a contact's name was never given it: " + show(contact.name));
        FUZZ_CHECK(contact.messages >= 1 && contact.messages <= static_cast<std::int64_t>(full.size()),
                   "a contact counts " + std::to_string(contact.messages) + " messages");
    }
    return 0;
}
