#pragma once
// People mode: of everyone the messages name, the people the archive's
// owner corresponds with. A stage after the contact table: while messages
// are read, Correspondence notes who wrote to whom and how (a person, a
// program, a mailing list); once all are read, the owner is found and each
// address is judged by the rules below, each a function of its own.
//
// The rules, in the order judgeperson applies them:
//   the owner's own addresses are never contacts;
//   an address the owner wrote to (To, Cc or Bcc of a message from the
//     owner) is a correspondent, whatever else it is (a firm's info@, a
//     list the owner posts to);
//   an address that wrote to the owner directly (the owner in To or Cc of a
//     message that is neither automatic nor list mail) is one too, unless
//     its local part is a program's (isrobotaddress);
//   everyone else is left out: automatic senders, posters seen only through
//     lists, the people in others' Cc, the Reply-To and Sender of automatic
//     mail.

#include "common/contact.hpp"
#include "mail/messagereader.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pellacot::mail {

// ---- Rules on one message or one address ----

// Mail a program sent on its own: an automatic reply or notice
// (Auto-Submitted other than "no"), bulk or junk mail (Precedence), a
// delivery report (multipart/report), or mail whose Return-Path is null or
// a program's (a bounce address).
bool isautomated(const MessageSignals& marks);

// Mail that came through a mailing list (List-Id, List-Unsubscribe,
// List-Post, Precedence: list).
bool islisttraffic(const MessageSignals& marks);

// An address a program reads or writes rather than a person: no-reply,
// noreply, donotreply, do-not-reply, mailer-daemon, postmaster, bounce(s),
// notification(s), alert(s), newsletter(s) as a word of the local part
// (words are parted by . - _ +), news as its first or last word, a list's
// -bounces, -owner, -request and -admin addresses and owner- ones, and the
// VERP bounce addresses lists and mailers write (bounces+tag@, prefix-bounce-tag@).
bool isrobotaddress(std::string_view address);

// A sender a mailing list rewrote (DMARC): "Bob via Hiking Club" <list@...>
// on list mail. Its name is the poster's, not the address's.
bool isrewrittensender(std::string_view name, const MessageSignals& marks);

// A folder where a mail program keeps what its owner sent, by its name in
// the languages mail programs use ("Sent", "Sent Items", "Outbox",
// "Éléments envoyés", "Gesendet", ...); the last part of a path counts
// ("[Gmail]/Sent Mail", "INBOX.Sent"), letter case and a file extension
// (".mbox", ".dbx", ".mbx") aside.
bool issentfolder(std::string_view folder);

// The name a display name stands for: without the quotes Outlook wraps
// names in ('Bryan Feir'), and no name at all when it is only an address.
// A view into name.
std::string_view cleanname(std::string_view name, std::string_view address);

// The name an occurrence gives its address: cleanname, and none for the
// From of a rewritten list sender.
std::string_view contactname(const FoundAddress& found, const MessageSignals& marks);

// ---- The owner ----

enum class OwnerSource {
    none,        // nothing to go by
    given,       // given by the user (--me)
    sentfolder,  // the From of the messages of Sent folders
    mostmail,    // the addresses in most of the mail, sent and received
};

struct Owner {
    std::vector<std::string> addresses;  // lower-cased
    OwnerSource source = OwnerSource::none;
    // The Sent folders the addresses came from (OwnerSource::sentfolder).
    std::vector<std::string> folders;
    bool operator==(const Owner&) const = default;
};

// "dana@example.org, d@example.net (the From of the messages in the folder
// "Sent")", or that none was found.
std::string ownertext(const Owner& owner);

// ---- The verdict on one address ----

// What the run knew of an address, for the rules.
struct PersonFacts {
    std::string_view address;
    bool owner = false;       // one of the owner's addresses
    bool ownerwrote = false;  // in To, Cc or Bcc of a message from the owner
    bool wroteowner = false;  // From (or Reply-To, Sender) of a message to the owner that is no program's or list's
    bool inlist = false;      // named in list mail
    bool inautomated = false;  // named in automatic mail
    bool inplain = false;      // named in mail that is neither
};

enum class Verdict {
    ownerwrote,  // kept: the owner wrote to it
    wroteowner,  // kept: it wrote to the owner
    owner,       // left out: the owner's own
    automated,   // left out: a program's address, or named only in automatic mail
    list,        // left out: named only in list mail
    others,      // left out: named only in mail between others, or in their Cc
};

inline bool kept(Verdict v) { return v == Verdict::ownerwrote || v == Verdict::wroteowner; }

Verdict judgeperson(const PersonFacts& facts);

// How many addresses each verdict covered.
struct PeopleCounts {
    std::int64_t ownerwrote = 0;
    std::int64_t wroteowner = 0;
    std::int64_t owner = 0;
    std::int64_t automated = 0;
    std::int64_t list = 0;
    std::int64_t others = 0;
    void add(Verdict v);
};

// ---- The record of a run ----

// Who wrote to whom in the messages read, by the index of each address in
// the contact table (its place in ContactTable::contacts()): per address
// the messages from it, from it in Sent folders, received by it directly,
// the kinds of mail that named it, and every (sender, recipient) pair with
// its messages. Memory grows with the addresses and the pairs, as the
// contact table does with its addresses and names.
class Correspondence {
public:
    Correspondence();
    ~Correspondence();
    Correspondence(const Correspondence&) = delete;
    Correspondence& operator=(const Correspondence&) = delete;

    // A message, then each of its addresses (index, field), then its end.
    void beginmessage(const MessageSignals& marks, std::string_view folder);
    void addoccurrence(std::uint32_t index, Field field);
    void endmessage();

    // The owner: the given addresses when there are some; else the From of
    // the messages in Sent folders (an address in at least 1 % of them);
    // else the address in the most direct mail, sent and received, when it
    // is in at least a quarter of it, with those that have at least a
    // quarter of its correspondents. contacts: the table's, in its order.
    Owner findowner(const std::vector<std::string>& given, const std::vector<Contact>& contacts) const;

    // Fills each contact's messages from it (fromthem) and from the owner
    // to it (fromowner); with judge, the verdict on each (one per contact).
    void tally(const Owner& owner, std::vector<Contact>& contacts, std::vector<Verdict>* verdicts) const;

    std::uint64_t messages() const { return messages_; }
    std::size_t memoryused() const;

private:
    struct Pairs;
    struct Person {
        std::uint32_t from = 0;        // messages it sent
        std::uint32_t fromsent = 0;    // of those, in a Sent folder
        std::uint32_t fromdirect = 0;  // of those, neither automatic nor list mail
        std::uint32_t received = 0;    // direct mail with it in To or Cc, not from it
        std::uint8_t seen = 0;         // the kinds of mail that named it
    };
    Person& person(std::uint32_t index);

    std::vector<Person> people_;
    std::unique_ptr<Pairs> pairs_;
    // The message under way.
    bool automated_ = false;
    bool list_ = false;
    bool sent_ = false;
    std::vector<std::pair<std::uint32_t, Field>> occurrences_;
    std::vector<std::uint32_t> senders_, aliases_, recipients_, directrecipients_;
    std::string lastfolder_;
    bool lastfoldersent_ = false;
    std::uint64_t messages_ = 0;
    std::uint64_t directmessages_ = 0;
    std::uint64_t sentmessages_ = 0;
    std::vector<std::string> sentfolders_;
};

}  // namespace pellacot::mail
