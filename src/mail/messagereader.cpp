#include "mail/messagereader.hpp"

#include "common/strings.hpp"
#include "mail/addressrule.hpp"
#include "mail/headerfields.hpp"

#include <gmime/gmime.h>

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

// Texts nested deeper than this are a crafted message, not mail.
constexpr int maxnesting = 32;

// Mail repeats its address fields (a list's To, one's own address, the
// regular correspondents): the results of recent values are kept in a
// direct-mapped cache, so that GMime parses a repeated value only when
// another value took its slot since. Slots keep their buffers.
constexpr std::size_t cacheslots = 4096;
constexpr std::size_t cachekeymax = 1024;

struct Parsed {
    std::string address;
    std::string written;
    std::string name;
};

struct CacheSlot {
    bool filled = false;
    std::string value;
    std::vector<Parsed> parsed;
};

bool isspace_(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimspace(std::string_view s) {
    while (!s.empty() && isspace_(s.front())) s.remove_prefix(1);
    while (!s.empty() && isspace_(s.back())) s.remove_suffix(1);
    return s;
}

// GMime parses a group within a group by recursion, one level per group: a
// header of a hundred thousand "a:" would exhaust the stack. Groups do not
// nest in mail at all; a value opening more than this many at once is left
// unread.
constexpr int maxgroupdepth = 256;

// How deep the value's groups nest: colons open a group, semicolons close
// one, except inside quoted strings, comments and angle brackets (where a
// route's colon lives).
int groupdepth(std::string_view value) {
    int depth = 0, deepest = 0, comment = 0;
    bool quoted = false, angle = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\') {
            ++i;
        } else if (quoted) {
            quoted = c != '"';
        } else if (comment > 0) {
            comment += c == '(' ? 1 : c == ')' ? -1 : 0;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            comment = 1;
        } else if (c == '<') {
            angle = true;
        } else if (c == '>') {
            angle = false;
        } else if (!angle && c == ':') {
            deepest = std::max(deepest, ++depth);
        } else if (!angle && c == ';' && depth > 0) {
            --depth;
        }
    }
    return deepest;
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

std::string_view fieldname(Field field) {
    for (const FieldName& f : addressfields)
        if (f.field == field) return f.name;
    return "body";
}

std::string tidyname(std::string_view name, std::string_view address) {
    std::string valid;
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
        gchar* repaired = g_utf8_make_valid(name.data(), static_cast<gssize>(name.size()));
        valid = repaired;
        g_free(repaired);
        name = valid;
    }
    std::string out;
    out.reserve(name.size());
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
    return out;
}

struct MessageReader::Impl {
    ReaderOptions options;
    GMimeParserOptions* parser = nullptr;
    std::string normalized;
    std::vector<std::string> bodyfound;
    std::unordered_set<std::string> bodyseen;

    explicit Impl(ReaderOptions o) : options(o) {
        initmime();
        parser = g_mime_parser_options_new();
        // Names written in 8 bits without a declared charset: UTF-8 when
        // they are valid UTF-8, else the Windows superset of Latin-1.
        static const char* fallback[] = {"UTF-8", "windows-1252", nullptr};
        g_mime_parser_options_set_fallback_charsets(parser, fallback);
        g_mime_parser_options_set_address_compliance_mode(parser, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_rfc2047_compliance_mode(parser, GMIME_RFC_COMPLIANCE_LOOSE);
    }
    ~Impl() { g_mime_parser_options_free(parser); }

    std::vector<CacheSlot> cache{cacheslots};
    std::vector<Parsed> parsed;
    std::size_t used = 0;  // slots of MessageAddresses::addresses filled

    void addlist(InternetAddressList* list, std::vector<Parsed>& out, int depth) {
        const int n = internet_address_list_length(list);
        for (int i = 0; i < n; ++i) {
            InternetAddress* a = internet_address_list_get_address(list, i);
            if (INTERNET_ADDRESS_IS_GROUP(a)) {
                if (depth < maxnesting)
                    addlist(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out, depth + 1);
                continue;
            }
            if (!INTERNET_ADDRESS_IS_MAILBOX(a)) continue;
            InternetAddressMailbox* mailbox = INTERNET_ADDRESS_MAILBOX(a);
            const char* addr = internet_address_mailbox_get_addr(mailbox);
            if (addr == nullptr) continue;
            std::string unquoted;
            if (std::strchr(addr, '"') != nullptr && unquotelocal(addr, unquoted)) addr = unquoted.c_str();
            // GMime shows an internationalised domain in Unicode; its ASCII
            // form (xn-- labels) is what the message wrote. Asking for it
            // costs, so only for addresses with bytes beyond ASCII.
            if (!isvalidaddress(addr)) {
                bool ascii = true;
                for (const char* c = addr; *c != '\0' && ascii; ++c)
                    ascii = static_cast<unsigned char>(*c) < 0x80;
                if (ascii) continue;
                addr = internet_address_mailbox_get_idn_addr(mailbox);
                if (addr == nullptr || !isvalidaddress(addr)) continue;
            }
            Parsed p;
            p.written = addr;
            p.address = lowerascii(p.written);
            if (const char* name = internet_address_get_name(a)) p.name = tidyname(name, p.written);
            out.push_back(std::move(p));
        }
    }

    const std::vector<Parsed>& parse(const std::string& value) {
        CacheSlot* slot = nullptr;
        if (value.size() <= cachekeymax) {
            slot = &cache[std::hash<std::string_view>()(value) & (cacheslots - 1)];
            if (slot->filled && slot->value == value) return slot->parsed;
        }
        std::vector<Parsed>& out = slot ? slot->parsed : parsed;
        out.clear();
        if (InternetAddressList* list = internet_address_list_parse(parser, value.c_str())) {
            addlist(list, out, 0);
            g_object_unref(list);
        }
        if (slot) {
            slot->value = value;
            slot->filled = true;
        }
        return out;
    }

    // The next entry of out.addresses, reusing the strings of an earlier
    // message's entries.
    FoundAddress& nextslot(MessageAddresses& out) {
        if (used == out.addresses.size()) out.addresses.emplace_back();
        return out.addresses[used++];
    }

    void addresses(const std::string& value, Field field, MessageAddresses& out) {
        if (groupdepth(value) > maxgroupdepth) {
            ++out.unreadfields;
            return;
        }
        for (const Parsed& p : parse(value)) {
            FoundAddress& found = nextslot(out);
            found.address = p.address;
            found.written = p.written;
            found.name = p.name;
            found.field = field;
        }
    }

    void date(const std::string& value, MessageAddresses& out) {
        GDateTime* when = g_mime_utils_header_decode_date(value.c_str());
        if (when == nullptr) return;
        out.date = static_cast<std::int64_t>(g_date_time_to_unix(when));
        g_date_time_unref(when);
    }

    void texts(GMimeObject* part, int depth) {
        if (part == nullptr || depth > maxnesting) return;
        if (GMIME_IS_MULTIPART(part)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(part);
            const int n = g_mime_multipart_get_count(multipart);
            for (int i = 0; i < n; ++i) texts(g_mime_multipart_get_part(multipart, i), depth + 1);
        } else if (GMIME_IS_MESSAGE_PART(part)) {
            if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part)))
                texts(g_mime_message_get_mime_part(inner), depth + 1);
        } else if (GMIME_IS_TEXT_PART(part)) {
            // Transfer encoding undone and converted to UTF-8 from the part's charset.
            if (char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part))) {
                findtextaddresses(text, bodyfound);
                g_free(text);
            }
        }
    }

    void bodies(std::string_view message, MessageAddresses& out) {
        bodyfound.clear();
        bodyseen.clear();
        GMimeStream* stream = g_mime_stream_mem_new_with_buffer(message.data(), message.size());
        GMimeParser* mimeparser = g_mime_parser_new_with_stream(stream);
        g_object_unref(stream);
        g_mime_parser_set_format(mimeparser, GMIME_FORMAT_MESSAGE);
        GMimeMessage* parsed = g_mime_parser_construct_message(mimeparser, parser);
        g_object_unref(mimeparser);
        if (parsed == nullptr) return;
        texts(g_mime_message_get_mime_part(parsed), 0);
        g_object_unref(parsed);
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
};

MessageReader::MessageReader(ReaderOptions options) : impl_(std::make_unique<Impl>(options)) {}

MessageReader::~MessageReader() = default;

void MessageReader::read(std::string_view message, MessageAddresses& out) {
    out.date.reset();
    out.unreadfields = 0;
    impl_->used = 0;
    // Lines that end in a lone CR (old Macintosh files) read as LF lines.
    const std::string_view head = message.substr(0, 4096);
    if (head.find('\n') == std::string_view::npos && head.find('\r') != std::string_view::npos) {
        impl_->normalized.assign(message);
        std::replace(impl_->normalized.begin(), impl_->normalized.end(), '\r', '\n');
        message = impl_->normalized;
    }
    HeaderFields fields(message);
    bool dated = false;
    while (fields.next()) {
        const std::string_view name = fields.name();
        if (name.empty() || !mightmatter(name[0])) continue;
        if (!dated && equalsfieldname(name, "Date")) {
            impl_->date(fields.value(), out);
            dated = true;
            continue;
        }
        for (const FieldName& f : addressfields) {
            if (equalsfieldname(name, f.name)) {
                impl_->addresses(fields.value(), f.field, out);
                break;
            }
        }
    }
    if (impl_->options.bodies) impl_->bodies(message, out);
    out.addresses.resize(impl_->used);
}

}  // namespace pellacot::mail
