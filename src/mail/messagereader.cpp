#include "mail/messagereader.hpp"

#include "common/charsets.hpp"
#include "common/strings.hpp"
#include "mail/addresspieces.hpp"
#include "mail/addressrule.hpp"
#include "mail/headerfields.hpp"
#include "mail/messagetexts.hpp"
#include "mail/mimeparser.hpp"
#include "mail/plainaddresses.hpp"
#include "mail/plaindate.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace pellacot::mail {

namespace {

struct FieldName {
    std::string_view name;
    Field field;
};

constexpr std::array<FieldName, 9> addressfields{{
    {"From", Field::from},
    {"To", Field::to},
    {"Cc", Field::cc},
    {"Bcc", Field::bcc},
    {"Reply-To", Field::replyto},
    {"Sender", Field::sender},
    {"Resent-From", Field::resentfrom},
    {"Resent-To", Field::resentto},
    {"Resent-Cc", Field::resentcc},
}};

// Names of the fields we read all start with one of these letters: the
// other fields (Received above all) are passed over after one comparison.
bool mightmatter(char c) {
    switch (c | 0x20) {
        case 'f':
        case 't':
        case 'c':
        case 'b':
        case 'r':
        case 's':
        case 'd':
            return true;
        default:
            return false;
    }
}

// Mail repeats its address fields (a list's To, one's own address, the
// regular correspondents): the results of recent values are kept in a
// direct-mapped cache, so that GMime parses a repeated value only when
// another value took its slot since. Slots keep their buffers, up to a
// bound on the bytes of the whole cache.
constexpr std::size_t cacheslots = 4096;
constexpr std::size_t cachekeymax = 1024;
constexpr std::size_t cachebytesmax = 2 << 20;

// A Date field is a few dozen characters, and GMime reads the date from its
// first words; it would make a token of every word of a long value.
constexpr std::size_t datemax = 1024;

// Buffers beyond this are given back after the message that needed them.
constexpr std::size_t keptbytes = 256 << 10;

struct Parsed {
    std::string address;
    std::string written;
    std::string name;
};

struct CacheSlot {
    bool filled = false;
    std::size_t bytes = 0;  // heapbytes() of a filled slot, charged to the cache
    std::string value;
    // The charset an 8-bit value was read in (empty: the usual fallbacks).
    std::string charset;
    std::vector<Parsed> parsed;
};

bool isspace_(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool has8bit(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// The fields the marks come from start with one of these letters.
bool mightsignal(char c) {
    switch (c | 0x20) {
        case 'a':
        case 'c':
        case 'l':
        case 'p':
        case 'r':
        case 'x':
            return true;
        default:
            return false;
    }
}

void lowerinto(std::string_view text, std::string& out) {
    out.assign(text);
    for (char& c : out) c = lowerascii(c);
}

std::string_view trimspace(std::string_view s) {
    while (!s.empty() && isspace_(s.front())) s.remove_prefix(1);
    while (!s.empty() && isspace_(s.back())) s.remove_suffix(1);
    return s;
}

std::size_t heapbytes(const std::string& s) {
    // Short strings live inside the object.
    return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0;
}

std::size_t heapbytes(const std::vector<Parsed>& parsed) {
    std::size_t bytes = parsed.capacity() * sizeof(Parsed);
    for (const Parsed& p : parsed) bytes += heapbytes(p.address) + heapbytes(p.written) + heapbytes(p.name);
    return bytes;
}

std::size_t heapbytes(const CacheSlot& slot) {
    return heapbytes(slot.value) + heapbytes(slot.charset) + heapbytes(slot.parsed);
}

// "john"@example.com is john@example.com: a local part written as quoted
// strings means their text, and that is an address when the text is a
// dot-atom. Gives the address without the quotes.
bool unquotelocal(std::string_view addr, std::string& out) {
    const std::size_t at = addr.rfind('@');
    if (at == std::string_view::npos) return false;
    out.clear();
    bool quoted = false;
    for (std::size_t i = 0; i < at; ++i) {
        const char c = addr[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && quoted && i + 1 < at) {
            out += addr[++i];
        } else {
            out += c;
        }
    }
    if (quoted) return false;
    out += addr.substr(at);
    return isvalidaddress(out);
}

}  // namespace

void initmime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

ParserOptionsPtr newparseroptions() { return newparseroptions({}); }

// Text in 8 bits that no encoded word declares is read as the first of the
// fallback charsets it is valid in: UTF-8 (which 8-bit text in another
// charset is hardly ever valid in), then the charset the message declares,
// then Windows-1252, which takes any byte.
ParserOptionsPtr newparseroptions(const std::string& declared) {
    initmime();
    ParserOptionsPtr options(g_mime_parser_options_new());
    const char* fallback[] = {"UTF-8", declared.empty() ? "windows-1252" : declared.c_str(), "windows-1252",
                              nullptr};
    if (declared.empty()) fallback[2] = nullptr;
    g_mime_parser_options_set_fallback_charsets(options.get(), fallback);
    g_mime_parser_options_set_address_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_rfc2047_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
    return options;
}

std::size_t MessageAddresses::memoryused() const {
    std::size_t bytes = addresses.capacity() * sizeof(FoundAddress);
    for (const FoundAddress& a : addresses)
        bytes += heapbytes(a.address) + heapbytes(a.written) + heapbytes(a.name);
    return bytes + heapbytes(marks.returnpath) + heapbytes(marks.listpost) + heapbytes(folder);
}

std::string_view fieldname(Field field) {
    for (const FieldName& f : addressfields)
        if (f.field == field) return f.name;
    switch (field) {
        case Field::contact:
            return "contact";
        case Field::member:
            return "member";
        default:
            return "body";
    }
}

namespace {

// tidyname for a name that is valid UTF-8 already, into out (its buffer reused).
void tidyvalidname(std::string_view name, std::string_view address, std::string& out) {
    out.clear();
    bool space = false;
    for (const char c : name) {
        if (isspace_(c)) {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    // "john@example.com" <john@example.com> names nobody.
    std::string_view bare = out;
    for (;;) {
        bare = trimspace(bare);
        if (bare.size() >= 2 &&
            ((bare.front() == '"' && bare.back() == '"') || (bare.front() == '\'' && bare.back() == '\'') ||
             (bare.front() == '<' && bare.back() == '>'))) {
            bare = bare.substr(1, bare.size() - 2);
            continue;
        }
        break;
    }
    if (equalsnocase(bare, address)) out.clear();
}

}  // namespace

std::string tidyname(std::string_view written, std::string_view address) {
    // Bytes that are no UTF-8 are read as Windows-1252, as the exports read
    // them: GMime has read unlabelled 8-bit text so already, so what is left
    // is Latin text under a wrong label, which a replacement character would lose.
    const std::string name = repairutf8(written);
    std::string out;
    out.reserve(name.size());
    tidyvalidname(name, address, out);
    return out;
}

struct MessageReader::Impl {
    ReaderOptions options;
    ParserOptionsPtr parser;
    std::string normalized;
    std::string withoutnul;
    std::string piece;
    AddressPieces pieces;
    std::string contentfields;
    std::unique_ptr<MessageTexts> texts;
    std::vector<std::string> bodyfound;
    std::unordered_set<std::string> bodyseen;
    HeaderFields fields;

    explicit Impl(ReaderOptions o) : options(o), parser(newparseroptions()) {
        if (options.bodies) texts = std::make_unique<MessageTexts>();
    }

    // The message being read, for the charset it declares: looked for only
    // once an address field holds 8-bit text, which few messages have.
    std::string_view message;
    bool charsetlooked = false;
    std::string charset;
    // Parser settings for the last charset declared.
    ParserOptionsPtr charsetparser;
    std::string charsetparserfor;

    // The settings to parse an 8-bit value with, null for the usual ones.
    GMimeParserOptions* parserfor8bit() {
        if (!charsetlooked) {
            charsetlooked = true;
            charset = declaredcharset(message);
            if (charset == "utf-8" || charset == "utf8" || charset == "windows-1252") charset.clear();
        }
        if (charset.empty()) return nullptr;
        if (!charsetparser || charsetparserfor != charset) {
            charsetparser = newparseroptions(charset);
            charsetparserfor = charset;
        }
        return charsetparser.get();
    }

    std::vector<CacheSlot> cache{cacheslots};
    std::size_t cachebytes = 0;
    std::vector<Parsed> parsed;
    std::size_t used = 0;  // slots of MessageAddresses::addresses filled

    // GMime takes its texts as C strings, so a NUL byte would end the field
    // there and hide the addresses after it. A NUL has no place in a header;
    // as a blank it separates what it stands between, as any stray control
    // character does, and never reaches a name.
    const std::string& nonul(const std::string& value) {
        if (value.find('\0') == std::string::npos) return value;
        withoutnul = value;
        std::replace(withoutnul.begin(), withoutnul.end(), '\0', ' ');
        return withoutnul;
    }

    void addmailbox(InternetAddress* a, std::vector<Parsed>& out) {
        InternetAddressMailbox* mailbox = INTERNET_ADDRESS_MAILBOX(a);
        const char* addr = internet_address_mailbox_get_addr(mailbox);
        if (addr == nullptr) return;
        std::string unquoted;
        if (std::strchr(addr, '"') != nullptr && unquotelocal(addr, unquoted)) addr = unquoted.c_str();
        // GMime shows an internationalised domain in Unicode; its ASCII
        // form (xn-- labels) is what the message wrote. Asking for it
        // costs, so only for addresses with bytes beyond ASCII.
        if (!isvalidaddress(addr)) {
            bool ascii = true;
            for (const char* c = addr; *c != '\0' && ascii; ++c)
                ascii = static_cast<unsigned char>(*c) < 0x80;
            if (ascii) return;
            addr = internet_address_mailbox_get_idn_addr(mailbox);
            if (addr == nullptr || !isvalidaddress(addr)) return;
        }
        Parsed p;
        p.written = addr;
        p.address = lowerascii(p.written);
        if (const char* name = internet_address_get_name(a)) p.name = tidyname(name, p.written);
        out.push_back(std::move(p));
    }

    // The mailboxes of a list, those of its groups in their places. No
    // recursion: the groups nest as deep as GMime made them.
    void addlist(InternetAddressList* list, std::vector<Parsed>& out) {
        std::vector<std::pair<InternetAddressList*, int>> open{{list, 0}};
        while (!open.empty()) {
            InternetAddressList* current = open.back().first;
            const int i = open.back().second++;
            if (i >= internet_address_list_length(current)) {
                open.pop_back();
                continue;
            }
            InternetAddress* a = internet_address_list_get_address(current, i);
            if (INTERNET_ADDRESS_IS_GROUP(a))
                open.emplace_back(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), 0);
            else if (INTERNET_ADDRESS_IS_MAILBOX(a))
                addmailbox(a, out);
        }
    }

    std::vector<PlainAddress> plain;

    // One call of GMime's, on a text with few enough colons.
    void parseinto(const char* text, std::vector<Parsed>& out, GMimeParserOptions* with = nullptr) {
        if (const GPtr<InternetAddressList> list{
                internet_address_list_parse(with != nullptr ? with : parser.get(), text)})
            addlist(list.get(), out);
    }

    // with: the settings for the charset named (null and empty for the usual ones).
    const std::vector<Parsed>& parse(const std::string& value, GMimeParserOptions* with = nullptr,
                                     std::string_view charsetname = {}) {
        if (value.size() > cachekeymax) {
            parsed.clear();
            parseinto(value.c_str(), parsed, with);
            return parsed;
        }
        std::size_t hash = std::hash<std::string_view>()(value);
        if (!charsetname.empty()) hash ^= std::hash<std::string_view>()(charsetname) * 0x9E3779B97F4A7C15ull;
        CacheSlot& slot = cache[hash & (cacheslots - 1)];
        if (slot.filled && slot.value == value && slot.charset == charsetname) return slot.parsed;
        if (slot.filled) cachebytes -= slot.bytes;
        slot.filled = false;
        slot.parsed.clear();
        parseinto(value.c_str(), slot.parsed, with);
        slot.value = value;
        slot.charset = charsetname;
        slot.bytes = heapbytes(slot);
        if (cachebytes + slot.bytes > cachebytesmax) {
            // The cache is full of large results: this one is not kept.
            parsed.swap(slot.parsed);
            std::vector<Parsed>().swap(slot.parsed);
            std::string().swap(slot.value);
            std::string().swap(slot.charset);
            return parsed;
        }
        slot.filled = true;
        cachebytes += slot.bytes;
        return slot.parsed;
    }

    // The next entry of out.addresses, reusing the strings of an earlier
    // message's entries.
    FoundAddress& nextslot(MessageAddresses& out) {
        if (used == out.addresses.size()) out.addresses.emplace_back();
        return out.addresses[used++];
    }

    void emit(const std::vector<Parsed>& found, Field field, MessageAddresses& out) {
        for (const Parsed& p : found) {
            FoundAddress& slot = nextslot(out);
            slot.address = p.address;
            slot.written = p.written;
            slot.name = p.name;
            slot.field = field;
        }
    }

    void addresses(const std::string& raw, Field field, MessageAddresses& out) {
        const std::string& value = nonul(raw);
        // The results of a value in 8 bits depend on the message's charset:
        // such a value is cached under that charset.
        GMimeParserOptions* with = has8bit(value) ? parserfor8bit() : nullptr;
        // A plain list costs less to read again than to look up: it goes
        // straight into out, and the cache keeps what GMime read.
        if (with == nullptr && fitsonecall(value) && readplainaddresses(value, plain)) {
            for (const PlainAddress& a : plain) {
                FoundAddress& slot = nextslot(out);
                slot.written.assign(a.address);
                lowerinto(a.address, slot.address);
                // Plain names are ASCII.
                if (a.name.empty())
                    slot.name.clear();
                else
                    tidyvalidname(a.name, a.address, slot.name);
                slot.field = field;
            }
            return;
        }
        if (fitsonecall(value)) {
            emit(parse(value, with, with != nullptr ? std::string_view(charset) : std::string_view()), field,
                 out);
            return;
        }
        cutaddresses(value, pieces);
        for (const std::string_view p : pieces.pieces) {
            piece.assign(p);
            parsed.clear();
            parseinto(piece.c_str(), parsed, with);
            emit(parsed, field, out);
        }
        if (pieces.leftout) ++out.unreadfields;
    }

    void date(const std::string& value, MessageAddresses& out) {
        const std::string& whole = nonul(value);
        // The usual form is read here, cheaply; the rest by GMime.
        if (const std::optional<std::int64_t> plain = readplaindate(whole)) {
            out.date = plain;
            return;
        }
        const char* text = whole.c_str();
        if (whole.size() > datemax) {
            piece.assign(whole, 0, datemax);
            text = piece.c_str();
        }
        const GDateTimePtr when(g_mime_utils_header_decode_date(text));
        if (when) out.date = static_cast<std::int64_t>(g_date_time_to_unix(when.get()));
    }

    void bodies(std::string_view body, MessageAddresses& out) {
        bodyfound.clear();
        bodyseen.clear();
        out.unreadparts += texts->read(contentfields, body, bodyfound);
        for (std::string& written : bodyfound) {
            std::string lower = lowerascii(written);
            if (!bodyseen.insert(lower).second) continue;
            FoundAddress& found = nextslot(out);
            found.address = std::move(lower);
            found.written = std::move(written);
            found.name.clear();
            found.field = Field::body;
        }
    }

    // What a large message made large goes back to the system.
    void giveback() {
        if (normalized.capacity() > keptbytes) std::string().swap(normalized);
        if (withoutnul.capacity() > keptbytes) std::string().swap(withoutnul);
        if (contentfields.capacity() > keptbytes) std::string().swap(contentfields);
        if (parsed.capacity() * sizeof(Parsed) > keptbytes) std::vector<Parsed>().swap(parsed);
        if (plain.capacity() * sizeof(PlainAddress) > keptbytes) std::vector<PlainAddress>().swap(plain);
        if (bodyfound.capacity() * sizeof(std::string) > keptbytes)
            std::vector<std::string>().swap(bodyfound);
        if (bodyseen.bucket_count() * sizeof(void*) > keptbytes)
            std::unordered_set<std::string>().swap(bodyseen);
    }

    std::size_t memoryused() const {
        std::size_t bytes =
            normalized.capacity() + withoutnul.capacity() + piece.capacity() + contentfields.capacity() +
            heapbytes(parsed) + cachebytes + cache.capacity() * sizeof(CacheSlot) +
            bodyfound.capacity() * sizeof(std::string) + bodyseen.bucket_count() * sizeof(void*) +
            pieces.pieces.capacity() * sizeof(std::string_view) + plain.capacity() * sizeof(PlainAddress) +
            fields.memoryused();
        if (texts) bytes += texts->memoryused();
        return bytes;
    }
};

MessageReader::MessageReader(ReaderOptions options) : impl_(std::make_unique<Impl>(options)) {}

MessageReader::~MessageReader() = default;

void MessageReader::read(std::string_view message, MessageAddresses& out) {
    Impl& m = *impl_;
    out.date.reset();
    out.unreadfields = 0;
    out.unreadparts = 0;
    out.marks.clear();
    m.used = 0;
    m.message = message;
    m.charsetlooked = false;
    m.contentfields.clear();
    // Lines that end in a lone CR (old Macintosh files) read as LF lines.
    const std::string_view head = message.substr(0, 4096);
    if (head.find('\n') == std::string_view::npos && head.find('\r') != std::string_view::npos) {
        m.normalized.assign(message);
        std::replace(m.normalized.begin(), m.normalized.end(), '\r', '\n');
        message = m.normalized;
        m.message = message;
    }
    HeaderFields& fields = m.fields;
    fields.restart(message);
    bool dated = false;
    while (fields.next()) {
        const std::string_view name = fields.name();
        if (name.empty()) continue;
        if (m.options.marks && mightsignal(name[0]) && issignalfield(name))
            readsignal(name, m.nonul(fields.value()), out.marks);
        if (m.options.bodies && name.size() > 8 && equalsfieldname(name.substr(0, 8), "Content-")) {
            // All the MIME structure of the message needs from its header.
            m.contentfields.append(name);
            m.contentfields += ':';
            m.contentfields.append(m.nonul(fields.value()));
            m.contentfields += '\n';
            continue;
        }
        if (!mightmatter(name[0])) continue;
        if (!dated && equalsfieldname(name, "Date")) {
            m.date(fields.value(), out);
            dated = true;
            continue;
        }
        for (const FieldName& f : addressfields) {
            if (equalsfieldname(name, f.name)) {
                m.addresses(fields.value(), f.field, out);
                break;
            }
        }
    }
    if (m.options.bodies) m.bodies(message.substr(std::min(fields.bodystart(), message.size())), out);
    out.addresses.resize(m.used);
    m.giveback();
}

std::size_t MessageReader::memoryused() const { return impl_->memoryused(); }

}  // namespace pellacot::mail
