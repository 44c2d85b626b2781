/*
 * Classifies the addresses of a mail archive and works out whose archive it is. Free functions
 * hold the rules: robot-like local parts, automated and list mail from a message's signals, Sent
 * folder names in many languages, display-name cleanup and the verdict for one person.
 * Correspondence is fed one message at a time: beginmessage, then addoccurrence for each address
 * by its contact index, then endmessage. It keeps per-index counters in people_ and
 * sender/recipient pairs in Pairs. After all messages, findowner picks the owner's addresses, and
 * tally uses them with the pairs to fill each contact's counts and verdict; both take the contacts
 * vector whose positions are the indexes used while feeding.
 */
#include "mail/people.hpp"

#include "common/strings.hpp"
#include "mail/addressrule.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace pellacot::mail {

namespace {

std::string_view localpart(std::string_view address) {
    const std::size_t at = address.rfind('@');
    return at == std::string_view::npos ? address : address.substr(0, at);
}

bool separator(char c) { return c == '.' || c == '-' || c == '_' || c == '+'; }

// The words of a local part, lower-cased, each with the separator before it
// ('\0' for the first).
struct Word {
    std::string text;
    char before = '\0';
};

// Splits at every separator; the loop runs one step past the end to close the last word. Empty
// pieces from doubled separators are dropped, but the later separator still becomes before.
// "Hiking--Owner" gives "hiking" ('\0') and "owner" ('-'); "no.reply+x" gives "no", "reply" ('.')
// and "x" ('+').
std::vector<Word> wordsof(std::string_view local) {
    std::vector<Word> words;
    char before = '\0';
    std::size_t start = 0;
    for (std::size_t i = 0; i <= local.size(); ++i) {
        if (i < local.size() && !separator(local[i])) continue;
        if (i > start) words.push_back({lowerascii(local.substr(start, i - start)), before});
        if (i < local.size()) before = local[i];
        start = i + 1;
    }
    return words;
}

bool oneof(std::string_view word, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Tries the part at every offset of the text; a part longer than the text is never found.
bool containsnocase(std::string_view text, std::string_view part) {
    if (part.size() > text.size()) return false;
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
        if (equalsnocase(text.substr(i, part.size()), part)) return true;
    return false;
}

// Sent folders as mail programs name them, each in the letter case its
// program writes (letters beyond ASCII are compared as written).
constexpr std::string_view sentfolders[] = {
    // English
    "sent", "sent items", "sent mail", "sent messages", "sent-mail", "sentmail", "sent objects", "outbox",
    // French
    "Éléments envoyés", "éléments envoyés", "envoyés", "Envoyés", "messages envoyés", "courrier envoyé",
    "boîte d'envoi", "Boîte d'envoi",
    // German
    "gesendet", "gesendete objekte", "gesendete elemente", "gesendete nachrichten", "postausgang",
    // Spanish, Catalan
    "enviados", "elementos enviados", "mensajes enviados", "correo enviado", "bandeja de salida",
    "elements enviats", "enviats",
    // Italian
    "posta inviata", "inviata", "inviati", "elementi inviati", "posta in uscita",
    // Portuguese
    "itens enviados", "enviadas", "mensagens enviadas", "caixa de saída", "Caixa de Saída",
    // Dutch
    "verzonden", "verzonden items", "verzonden berichten", "postvak uit",
    // Scandinavian, Finnish
    "skickat", "skickade objekt", "skickade", "skickade meddelanden", "utkorgen", "sendt", "sendte elementer",
    "sendte objekter", "sendte meddelelser", "udbakke", "utboks", "lähetetyt", "lähetetyt kohteet",
    "lähtevät", "Lähetetyt", "Lähetetyt kohteet", "Lähtevät",
    // Polish, Czech, Slovak, Hungarian, Romanian, Croatian, Slovenian
    "wysłane", "Wysłane", "elementy wysłane", "skrzynka nadawcza", "odeslané", "Odeslané", "odeslaná pošta",
    "Odeslaná pošta", "odoslané", "Odoslané", "elküldött", "Elküldött", "elküldött elemek",
    "Elküldött elemek", "elküldött üzenetek", "elemente trimise", "trimise", "poslano",
    // Russian, Ukrainian, Greek
    "Отправленные", "отправленные", "Исходящие", "Надіслані", "Вихідні", "Απεσταλμένα",
    // Turkish
    "Gönderilmiş Öğeler", "gönderilmiş öğeler", "Gönderilenler", "gönderilenler", "Giden Kutusu",
    // Japanese, Korean, Chinese
    "送信済み", "送信済みアイテム", "送信済みメール", "送信トレイ", "보낸 편지함", "보낸편지함",
    "보낸 메일함", "보낸 항목", "已发送", "已发送邮件", "已发送项目", "发件箱", "寄件備份", "寄件匣",
    "已傳送的郵件",
    // Indonesian, Vietnamese
    "terkirim", "item terkirim", "Thư đã gửi"};

// Blanks around the name are ignored. Each listed spelling is compared through equalsnocase, and
// the list carries capitalized forms for names with letters beyond ASCII.
bool namedsent(std::string_view name) {
    name = trim(name);
    if (name.empty()) return false;
    for (const std::string_view s : sentfolders)
        if (equalsnocase(name, s)) return true;
    return false;
}

// A slot of Pairs: the two indexes + 1 (0 is free), messages and kinds.
struct PairSlot {
    // From index 0 to index 5 the key is 0x0000000100000006.
    std::uint64_t key = 0;
    std::uint32_t messages = 0;
    std::uint32_t flags = 0;
};

// Pair flags are ORed together over every message that adds the pair.
constexpr std::uint32_t pairsender = 1;  // From (or Resent-From) to a recipient
constexpr std::uint32_t pairdirect =
    2;  // mail neither automatic nor list mail, with the recipient in To or Cc
constexpr std::uint32_t pairalias = 4;  // Reply-To or Sender to a recipient

// These are the kinds of mail a person appeared in, kept in Person::seen; a message counts as
// exactly one of them.
constexpr std::uint8_t seenlist = 1;
constexpr std::uint8_t seenautomated = 2;
constexpr std::uint8_t seenplain = 4;

}  // namespace

// ---- Rules ----

bool isrobotaddress(std::string_view address) {
    // Only the local part's words decide; the domain is ignored. A local part with no words, empty
    // or made only of separators, is not a robot.
    const std::vector<Word> words = wordsof(localpart(address));
    if (words.empty()) return false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view w = words[i].text;
        // The matches are on whole words: "alerts.team" matches, "alertsteam" does not.
        if (oneof(w, {"noreply", "donotreply", "mailerdaemon", "postmaster", "bounce", "bounces",
                      "notification", "notifications", "alert", "alerts", "newsletter", "newsletters"}))
            return true;
        // Missing neighbours read as empty words, so the two- and three-word checks need no bounds
        // tests. "do-not-reply", "no_reply" and "mailer.daemon" all match.
        const std::string_view next = i + 1 < words.size() ? std::string_view(words[i + 1].text) : "";
        const std::string_view after = i + 2 < words.size() ? std::string_view(words[i + 2].text) : "";
        if ((w == "no" && next == "reply") || (w == "do" && next == "not" && after == "reply") ||
            (w == "mailer" && next == "daemon") || (w == "donot" && next == "reply") ||
            (w == "do" && next == "notreply"))
            return true;
    }
    const Word& first = words.front();
    const Word& last = words.back();
    // Matches the word "news" at either end: "news.team" and "team-news" match, "newsroom" does
    // not.
    if (first.text == "news" || last.text == "news") return true;
    // VERP: bounces+tag@, bounce123abc@ (the bounce address a mailer made
    // for one recipient).
    if (first.text.rfind("bounce", 0) == 0) return true;
    // A list's own addresses: hiking-bounces@, hiking-owner@,
    // hiking-request@, hiking-admin@, owner-hiking@.
    if (words.size() >= 2 && last.before == '-' && oneof(last.text, {"owner", "request", "admin"}))
        return true;
    // Both list forms need '-' as the separator: "owner-hiking" and "hiking-owner" match,
    // "owner.hiking" and "hiking.owner" do not.
    if (words.size() >= 2 && first.text == "owner" && words[1].before == '-') return true;
    return false;
}

// Mail counts as automated when any header signal says so, or when a Return-Path is present and
// looks like a robot address.
bool isautomated(const MessageSignals& s) {
    return s.autosubmitted || s.bulk || s.report || s.nullreturnpath ||
           (!s.returnpath.empty() && isrobotaddress(s.returnpath));
}

bool islisttraffic(const MessageSignals& s) { return s.list; }

// A From name that a list rewrote, such as "Ann Lee VIA Hiking" (the match ignores case), counts
// as rewritten only in list mail.
bool isrewrittensender(std::string_view name, const MessageSignals& marks) {
    return islisttraffic(marks) && containsnocase(name, " via ");
}

// "Mail/INBOX.Sent.mbox" becomes "INBOX.Sent.mbox", then "INBOX.Sent", which is no Sent name by
// itself, and then "Sent" after the last dot, which is one.
bool issentfolder(std::string_view folder) {
    // The last part of a path.
    const std::size_t slash = folder.find_last_of("/\\");
    if (slash != std::string_view::npos) folder = folder.substr(slash + 1);
    // At most one extension is removed, and only from a name longer than it, so a folder named
    // ".mbox" stays as it is.
    for (const std::string_view extension : {".mbox", ".mbx", ".dbx", ".sbd"}) {
        if (folder.size() > extension.size() &&
            equalsnocase(folder.substr(folder.size() - extension.size()), extension)) {
            folder.remove_suffix(extension.size());
            break;
        }
    }
    while (!folder.empty() && folder.front() == '.') folder.remove_prefix(1);  // Maildir++ ".Sent"
    if (namedsent(folder)) return true;
    // Maildir++ and IMAP servers part folder paths with dots: INBOX.Sent.
    const std::size_t dot = folder.rfind('.');
    return dot != std::string_view::npos && namedsent(folder.substr(dot + 1));
}

// The result is a view into name, valid only while name's storage lives.
std::string_view cleanname(std::string_view name, std::string_view address) {
    name = trim(name);
    // Outlook quotes names it takes from its address book: 'Bryan Feir'.
    while (name.size() >= 2 &&
           ((name.front() == '\'' && name.back() == '\'') || (name.front() == '"' && name.back() == '"') ||
            (name.front() == '<' && name.back() == '>'))) {
        // Matching pairs are peeled repeatedly: "'\"Ann Lee\"'" gives "Ann Lee". A quote at only
        // one end is kept.
        name = trim(name.substr(1, name.size() - 2));
    }
    // A name equal to its own address, ignoring case, names nobody either.
    if (name.empty() || equalsnocase(name, address)) return {};
    // A name that is only an address (another one: "bob@work.example"
    // <bob@home.example>) names nobody.
    if (name.find('@') != std::string_view::npos && name.find(' ') == std::string_view::npos &&
        isvalidaddress(name))
        return {};
    return name;
}

// An empty name, or a From name rewritten by a list, gives no contact name; otherwise cleanname
// decides.
std::string_view contactname(const FoundAddress& found, const MessageSignals& marks) {
    if (found.name.empty()) return {};
    if (found.field == Field::from && isrewrittensender(found.name, marks)) return {};
    return cleanname(found.name, found.address);
}

// With two addresses from Sent folders the text reads: a@x, b@y (the From of the messages in the
// folders "Sent", "Old Sent").
std::string ownertext(const Owner& owner) {
    if (owner.source == OwnerSource::none || owner.addresses.empty()) return "no owner address found";
    std::string text;
    for (const std::string& a : owner.addresses) text += (text.empty() ? "" : ", ") + a;
    switch (owner.source) {
        case OwnerSource::given:
            return text + " (given)";
        case OwnerSource::sentfolder: {
            std::string folders;
            for (const std::string& f : owner.folders)
                folders += (folders.empty() ? "\"" : ", \"") + f + "\"";
            return text + " (the From of the messages in the folder" +
                   (owner.folders.size() > 1 ? "s " : " ") + folders + ")";
        }
        case OwnerSource::mostmail:
            return text + " (the addresses in most of the mail, sent and received)";
        case OwnerSource::none:
            break;
    }
    return text;
}

// The order settles overlaps. An owner address is always Verdict::owner, and one the owner wrote
// to is ownerwrote even if it looks like a robot. A robot address is automated before any mail it
// sent the owner counts. list and automated apply only to people never seen in plain mail.
Verdict judgeperson(const PersonFacts& f) {
    if (f.owner) return Verdict::owner;
    if (f.ownerwrote) return Verdict::ownerwrote;
    if (isrobotaddress(f.address)) return Verdict::automated;
    if (f.wroteowner) return Verdict::wroteowner;
    if (!f.inplain && f.inlist) return Verdict::list;
    if (!f.inplain && f.inautomated) return Verdict::automated;
    return Verdict::others;
}

void PeopleCounts::add(Verdict v) {
    // A counter a verdict, in the order Verdict lists them.
    static_assert(static_cast<int>(Verdict::others) == 5);
    // The value of v indexes this array; the static_assert stops the build if others is no longer
    // 5.
    std::int64_t* const counters[] = {&ownerwrote, &wroteowner, &owner, &automated, &list, &others};
    ++*counters[static_cast<int>(v)];
}

// ---- Correspondence ----

// (sender, recipient) pairs in an open-addressing table: sixteen bytes a
// slot, at most half of them used.
struct Correspondence::Pairs {
    // The size is zero or a power of two from 1024 up, so a hash masked with size - 1 picks a
    // slot. The table is never more than half full, so every probe reaches a free slot.
    std::vector<PairSlot> slots;
    std::size_t used = 0;

    static std::uint64_t keyof(std::uint32_t from, std::uint32_t to) {
        return (static_cast<std::uint64_t>(from) + 1) << 32 | (static_cast<std::uint64_t>(to) + 1);
    }
    // Mixes the high bits into the low ones, since only the low bits survive the mask.
    static std::size_t hashof(std::uint64_t key) {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        return static_cast<std::size_t>(key);
    }
    // Doubles the table (1024 slots at first) and reinserts every used key by linear probing; used
    // stays the same.
    void grow() {
        std::vector<PairSlot> bigger(slots.empty() ? 1024 : slots.size() * 2);
        const std::size_t mask = bigger.size() - 1;
        for (const PairSlot& s : slots) {
            if (s.key == 0) continue;
            std::size_t i = hashof(s.key) & mask;
            while (bigger[i].key != 0) i = (i + 1) & mask;
            bigger[i] = s;
        }
        slots.swap(bigger);
    }
    void add(std::uint32_t from, std::uint32_t to, std::uint32_t flags, std::uint32_t messages) {
        // The table grows before the insert: with 512 of 1024 slots used, (512 + 1) * 2 = 1026 >
        // 1024, so it doubles first.
        if ((used + 1) * 2 > slots.size()) grow();
        const std::uint64_t key = keyof(from, to);
        const std::size_t mask = slots.size() - 1;
        std::size_t i = hashof(key) & mask;
        while (slots[i].key != 0 && slots[i].key != key) i = (i + 1) & mask;
        if (slots[i].key == 0) {
            slots[i].key = key;
            ++used;
        }
        // A pair already present sums messages and ORs flags. Alias pairs pass 0 messages, so they
        // mark the pair without counting mail.
        slots[i].messages += messages;
        slots[i].flags |= flags;
    }
    template <typename F>
    void each(F f) const {
        for (const PairSlot& s : slots)
            if (s.key != 0)
                f(static_cast<std::uint32_t>((s.key >> 32) - 1),
                  static_cast<std::uint32_t>((s.key & 0xFFFFFFFF) - 1), s);
    }
};

Correspondence::Correspondence() : pairs_(std::make_unique<Pairs>()) {}
Correspondence::~Correspondence() = default;

Correspondence::Person& Correspondence::person(std::uint32_t index) {
    // people_ grows on demand with default entries, so an index allocates every entry below it.
    if (index >= people_.size()) people_.resize(static_cast<std::size_t>(index) + 1);
    return people_[index];
}

// List mail is never also counted as automated. The Sent-folder test runs only when the folder
// name changes; otherwise sent_ comes from the cached result.
void Correspondence::beginmessage(const MessageSignals& marks, std::string_view folder) {
    list_ = islisttraffic(marks);
    automated_ = !list_ && isautomated(marks);
    if (folder != lastfolder_) {
        lastfolder_.assign(folder);
        lastfoldersent_ = issentfolder(folder);
    }
    sent_ = lastfoldersent_;
    // The occurrences of the previous message are dropped, so beginmessage must come before the
    // message's addoccurrence calls.
    occurrences_.clear();
}

void Correspondence::addoccurrence(std::uint32_t index, Field field) {
    occurrences_.emplace_back(index, field);
}

namespace {

// Each index once, in place.
void unique(std::vector<std::uint32_t>& v) {
    // Sorting lets endmessage search these lists with binary_search.
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

void Correspondence::endmessage() {
    ++messages_;
    const bool plain = !list_ && !automated_;
    if (plain) ++directmessages_;
    const std::uint8_t kind = list_ ? seenlist : automated_ ? seenautomated : seenplain;
    // Any Resent-From makes the message count as resent. Then only Resent-From counts as sender
    // and only Resent-To/Cc as recipients, and Bcc is ignored; otherwise only From, To, Cc and Bcc
    // count. From a, To b, Resent-From c, Resent-To d gives the pair c to d only.
    const bool resent = std::any_of(occurrences_.begin(), occurrences_.end(),
                                    [](const auto& o) { return o.second == Field::resentfrom; });
    senders_.clear();
    aliases_.clear();
    recipients_.clear();
    directrecipients_.clear();
    for (const auto& [index, field] : occurrences_) {
        // Every occurrence marks its person with this message's kind, whatever the field,
        // address-book fields included.
        person(index).seen |= kind;
        switch (field) {
            case Field::from:
            case Field::resentfrom:
                if ((field == Field::resentfrom) == resent) senders_.push_back(index);
                break;
            case Field::replyto:
            case Field::sender:
                aliases_.push_back(index);
                break;
            case Field::to:
            case Field::cc:
            case Field::resentto:
            case Field::resentcc:
                if ((field == Field::resentto || field == Field::resentcc) == resent) {
                    recipients_.push_back(index);
                    directrecipients_.push_back(index);
                }
                break;
            case Field::bcc:
                if (!resent) recipients_.push_back(index);
                break;
            case Field::body:
            // An entry of the owner's address book says nothing of who wrote
            // to whom.
            case Field::contact:
            case Field::member:
                break;
        }
    }
    unique(senders_);
    unique(aliases_);
    unique(recipients_);
    unique(directrecipients_);
    // A message in a Sent folder counts only when it has a sender. At most 8 distinct folder names
    // are kept, for ownertext.
    if (sent_ && !senders_.empty()) {
        ++sentmessages_;
        if (std::find(sentfolders_.begin(), sentfolders_.end(), lastfolder_) == sentfolders_.end() &&
            sentfolders_.size() < 8)
            sentfolders_.push_back(lastfolder_);
    }
    for (const std::uint32_t s : senders_) {
        Person& p = person(s);
        ++p.from;
        if (sent_) ++p.fromsent;
        if (plain) ++p.fromdirect;
    }
    const auto isdirect = [this](std::uint32_t r) {
        return std::binary_search(directrecipients_.begin(), directrecipients_.end(), r);
    };
    // received counts only plain mail that has the recipient in To or Cc, and not when the
    // recipient is also a sender. Bcc recipients get pairs but never the direct flag.
    for (const std::uint32_t r : recipients_) {
        const bool direct = plain && isdirect(r);
        if (direct && !std::binary_search(senders_.begin(), senders_.end(), r)) ++person(r).received;
        for (const std::uint32_t s : senders_)
            if (s != r) pairs_->add(s, r, pairsender | (direct ? pairdirect : 0), 1);
        // An alias that is also a sender adds no alias pair, since its sender pairs already cover
        // it.
        for (const std::uint32_t a : aliases_)
            if (a != r && !std::binary_search(senders_.begin(), senders_.end(), a))
                pairs_->add(a, r, pairalias | (direct ? pairdirect : 0), 0);
    }
}

Owner Correspondence::findowner(const std::vector<std::string>& given,
                                const std::vector<Contact>& contacts) const {
    Owner owner;
    const auto address = [&](std::uint32_t i) {
        return i < contacts.size() ? contacts[i].address : std::string();
    };
    // Given addresses win: they are lowercased, duplicates are dropped, and they are returned
    // without looking at the counts.
    if (!given.empty()) {
        for (const std::string& g : given) {
            std::string lower = lowerascii(g);
            if (std::find(owner.addresses.begin(), owner.addresses.end(), lower) == owner.addresses.end())
                owner.addresses.push_back(std::move(lower));
        }
        owner.source = OwnerSource::given;
        return owner;
    }
    std::vector<std::uint32_t> chosen;
    if (sentmessages_ > 0) {
        // A Sent folder holds what its owner sent; a message of someone
        // else's in it now and then (a draft for a colleague) is no owner.
        const std::uint64_t least = std::max<std::uint64_t>(1, (sentmessages_ + 99) / 100);
        // The threshold is 1% of the sent messages rounded up, at least 1: 250 sent messages need
        // 3 from the same address, 50 need 1.
        for (std::uint32_t i = 0; i < people_.size(); ++i)
            if (people_[i].fromsent >= least) chosen.push_back(i);
        // Most sent first; the stable sort keeps lower indexes first on ties.
        std::stable_sort(chosen.begin(), chosen.end(), [this](std::uint32_t a, std::uint32_t b) {
            return people_[a].fromsent > people_[b].fromsent;
        });
        if (!chosen.empty()) {
            owner.source = OwnerSource::sentfolder;
            owner.folders = sentfolders_;
        }
    }
    if (chosen.empty() && directmessages_ > 0) {
        // No Sent folder: the owner is in most of the direct mail, as the
        // sender of what was sent and the recipient of what came in.
        const auto involvement = [this](std::uint32_t i) {
            return static_cast<std::uint64_t>(people_[i].fromdirect) + people_[i].received;
        };
        std::uint32_t top = 0;
        // On ties the lowest index with the largest involvement stays top.
        for (std::uint32_t i = 1; i < people_.size(); ++i)
            if (involvement(i) > involvement(top)) top = i;
        // Top must be involved in at least a quarter of the direct messages, and in at least 2:
        // with 100 direct messages, 25 passes and 24 does not.
        if (!people_.empty() && involvement(top) * 4 >= directmessages_ && involvement(top) >= 2) {
            // Its other addresses (an old one, a work one) have many
            // correspondents of their own, not one or two as a person the
            // owner writes to has.
            std::vector<std::uint32_t> partners(people_.size(), 0);
            pairs_->each([&](std::uint32_t from, std::uint32_t to, const PairSlot& s) {
                // A pair counts only with both flags: a sender pair that was direct in at least
                // one message. Each such pair gives both ends one partner.
                if ((s.flags & pairdirect) == 0 || (s.flags & pairsender) == 0) return;
                ++partners[from];
                ++partners[to];
            });
            for (std::uint32_t i = 0; i < people_.size(); ++i) {
                if (i == top) {
                    chosen.push_back(i);
                    continue;
                }
                // A top with 40 partners and involvement 30 lets another address in with at least
                // 10 partners and involvement 3. Below 12 partners for top, the minimum stays 3.
                if (partners[i] >= std::max<std::uint32_t>(3, partners[top] / 4) &&
                    involvement(i) * 10 >= involvement(top))
                    chosen.push_back(i);
            }
            std::stable_sort(chosen.begin(), chosen.end(), [&](std::uint32_t a, std::uint32_t b) {
                return involvement(a) > involvement(b);
            });
            owner.source = OwnerSource::mostmail;
        }
    }
    // An index beyond contacts gives an empty address.
    for (const std::uint32_t i : chosen) owner.addresses.push_back(address(i));
    return owner;
}

void Correspondence::tally(const Owner& owner, std::vector<Contact>& contacts,
                           std::vector<Verdict>* verdicts) const {
    // Owner addresses are compared exactly. Given ones were lowercased, so contacts match only
    // when their addresses have the same case.
    const std::unordered_set<std::string> owned(owner.addresses.begin(), owner.addresses.end());
    std::vector<std::uint8_t> isowner(contacts.size(), 0), ownerwrote(contacts.size(), 0),
        wroteowner(contacts.size(), 0);
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        isowner[i] = owned.count(contacts[i].address) != 0 ? 1 : 0;
        contacts[i].fromthem = i < people_.size() ? people_[i].from : 0;
        contacts[i].fromowner = 0;
    }
    pairs_->each([&](std::uint32_t from, std::uint32_t to, const PairSlot& s) {
        // Pairs with an index past the contacts are skipped.
        if (from >= contacts.size() || to >= contacts.size()) return;
        // ownerwrote comes from sender pairs that start at an owner address, and fromowner sums
        // their messages. wroteowner needs the direct flag, which alias pairs can carry too, so
        // Bcc-only or list mail to the owner does not count.
        if (isowner[from] && (s.flags & pairsender) != 0) {
            ownerwrote[to] = 1;
            contacts[to].fromowner += s.messages;
        }
        if (isowner[to] && (s.flags & pairdirect) != 0) wroteowner[from] = 1;
    });
    // The counts in contacts are filled even when no verdicts are asked for.
    if (verdicts == nullptr) return;
    verdicts->assign(contacts.size(), Verdict::others);
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        PersonFacts f;
        f.address = contacts[i].address;
        f.owner = isowner[i] != 0;
        f.ownerwrote = ownerwrote[i] != 0;
        f.wroteowner = wroteowner[i] != 0;
        const std::uint8_t seen = i < people_.size() ? people_[i].seen : 0;
        f.inlist = (seen & seenlist) != 0;
        f.inautomated = (seen & seenautomated) != 0;
        f.inplain = (seen & seenplain) != 0;
        (*verdicts)[i] = judgeperson(f);
    }
}

std::size_t Correspondence::memoryused() const {
    // Counts capacities rather than sizes, so room that is reserved but unused is included.
    return people_.capacity() * sizeof(Person) + pairs_->slots.capacity() * sizeof(PairSlot) +
           occurrences_.capacity() * sizeof(occurrences_[0]);
}

}  // namespace pellacot::mail
