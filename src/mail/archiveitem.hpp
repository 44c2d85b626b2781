#pragma once
// Items of the archives that keep records rather than message text: Outlook
// data files (.pst, .ost) and saved Outlook messages (.msg).
//
// Outlook keeps a message as properties (the sender, a table of recipients,
// each with a display name, an address and its type) and, for mail that came
// in over the Internet, the transport headers beside them. Rebuilding a
// message text from the properties only for GMime to parse it again would
// lose what the properties say better (the SMTP address of an Exchange
// addressee), so these readers hand out the addresses already read, with
// their names and fields, and the transport headers as text when the item
// keeps them.

#include "mail/messagereader.hpp"

#include <cstdint>
#include <string>

namespace pellacot::mail {

struct ArchiveItem {
    enum class Kind : std::uint8_t {
        message,   // mail, and anything else sent or received (meetings, tasks)
        contact,   // an address book entry: its name with each of its addresses
        distlist,  // a distribution list: its members, each with its own name
    };
    Kind kind = Kind::message;
    // A message's sender and recipients, those of its transport headers
    // first (as GMime reads them), then the addressees its properties add;
    // the date from the headers, else the time Outlook sent or received it.
    // A contact's addresses come as Field::contact, a list's members as
    // Field::member, in order.
    MessageAddresses addresses;
    // The transport headers as received (CR LF lines), empty when the item
    // keeps none (sent, unsent and Exchange-internal mail).
    std::string headers;
    // The folders from the top of the file down to the item, names joined
    // by '/' as Outlook shows them (in the language of the Outlook that made
    // the file); empty for an item found outside the folder tree.
    std::string folder;
    // A deleted item, or one the folder tree no longer reaches, that the
    // library found in the file.
    bool recovered = false;
    // Addressees with an Exchange address only: no SMTP address property,
    // and no transport header that names them. Left out.
    int unresolved = 0;

    void clear() {
        kind = Kind::message;
        addresses.clear();
        headers.clear();
        folder.clear();
        recovered = false;
        unresolved = 0;
    }
};

struct PulledItem {
    enum class Kind { item, end, failure };
    Kind kind = Kind::end;
    // The item (for Kind::item), valid until the next pull.
    const ArchiveItem* item = nullptr;
    // What went wrong (for Kind::failure).
    std::string error;
};

struct ArchiveOptions {
    // Also the deleted items the library can recover: a search of the whole
    // file after the folder tree.
    bool recover = true;
};

// The items of one archive, pulled one at a time; progress and damage as a
// MessageSource counts them.
class ArchiveSource {
public:
    virtual ~ArchiveSource() = default;
    // The next item. A failure (a part of the file that cannot be read at
    // all, such as the folder tree) is reported once, with its text; what
    // can still be read follows it.
    virtual PulledItem next() = 0;
    // Progress in bytes of the file: the share of its items read, scaled to
    // its size; never goes back and reaches the total at the end.
    std::int64_t consumed() const { return consumed_; }
    std::int64_t total() const { return total_; }
    // Items that could not be read.
    std::int64_t damaged() const { return damaged_; }
    // Exchange addressees left out for want of an SMTP address, in all items.
    std::int64_t unresolved() const { return unresolved_; }

protected:
    void setconsumed(std::int64_t bytes) {
        if (bytes > total_) bytes = total_;
        if (bytes > consumed_) consumed_ = bytes;
    }
    std::int64_t consumed_ = 0;
    std::int64_t total_ = 0;
    std::int64_t damaged_ = 0;
    std::int64_t unresolved_ = 0;
};

}  // namespace pellacot::mail
