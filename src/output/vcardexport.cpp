// vCard 3.0 cards (RFC 2426, with the escaping and folding of RFC 6350).

#include "output/contactuid.hpp"
#include "output/exportparts.hpp"
#include "output/exporttext.hpp"

#include <algorithm>

namespace pellacot::exportparts {
namespace {

// Bytes of the UTF-8 sequence a lead byte starts (the text is valid UTF-8).
std::size_t utf8length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    return 4;
}

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

std::string vcardtext(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case ',':
                out += "\\,";
                break;
            case ';':
                out += "\\;";
                break;
            case '\r':
                if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;  // CR LF is one line break
                out += "\\n";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void appendfolded(std::string_view line, std::string& out) {
    // A continuation line starts with a space, which counts towards its 75 octets.
    constexpr std::size_t limit = 75;
    std::size_t used = 0;
    for (std::size_t i = 0; i < line.size();) {
        // An escape pair stays whole as well: some readers unescape line by line.
        std::size_t unit =
            (line[i] == '\\' && i + 1 < line.size()) ? 2 : utf8length(static_cast<unsigned char>(line[i]));
        unit = std::min(unit, line.size() - i);
        if (used + unit > limit) {
            out += "\r\n ";
            used = 1;
        }
        out.append(line.substr(i, unit));
        used += unit;
        i += unit;
    }
    out += "\r\n";
}

namespace {

// Every property of the card but BEGIN, VERSION and END.
void appendproperties(const Contact& contact, std::string& out) {
    const std::string address = showcontrols(repairutf8(contact.address), ControlKeep::tabbreaks);
    const std::string name = showcontrols(repairutf8(contact.name), ControlKeep::tabbreaks);
    // vCard 3.0 requires FN; without a name the address is what a reader would show anyway.
    const std::string& formatted = blank(name) ? address : name;
    const NameParts parts = splitname(blank(name) ? std::string_view{} : std::string_view{name});

    appendfolded("UID:" + contactuid(contact.address), out);
    appendfolded("FN:" + vcardtext(formatted), out);
    appendfolded("N:" + vcardtext(parts.family) + ";" + vcardtext(parts.given) + ";;;", out);
    appendfolded("EMAIL;TYPE=INTERNET:" + vcardtext(address), out);
}

constexpr std::string_view cardstart = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
constexpr std::string_view cardend = "END:VCARD\r\n";

std::string hexdigest(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : sha1(bytes)) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

}  // namespace

void appendvcard(const Contact& contact, std::string& out) {
    out += cardstart;
    appendproperties(contact, out);
    out += cardend;
}

void appendvdircard(const Contact& contact, std::string& out) {
    std::string card(cardstart);
    card += "PRODID:";
    card += vdirproduct;
    card += "\r\n";
    appendproperties(contact, card);
    const std::string digest = hexdigest(card + std::string(cardend));
    out += card;
    out += digestproperty;
    out += digest;
    out += "\r\n";
    out += cardend;
}

bool iswrittencard(std::string_view bytes) {
    // ... X-PELLACOT-DIGEST:<40 hex digits> CR LF END:VCARD CR LF, and nothing after.
    const std::size_t tail = digestproperty.size() + 40 + 2 + cardend.size();
    if (bytes.size() < cardstart.size() + tail || !bytes.starts_with(cardstart) || !bytes.ends_with(cardend))
        return false;
    const std::string_view head = bytes.substr(0, bytes.size() - tail);
    const std::string_view line = bytes.substr(head.size(), tail - cardend.size());
    if (!head.ends_with("\r\n") || !line.starts_with(digestproperty) || !line.ends_with("\r\n")) return false;
    const std::string_view digest = line.substr(digestproperty.size(), 40);
    return hexdigest(std::string(head) + std::string(cardend)) == digest;
}

}  // namespace pellacot::exportparts
