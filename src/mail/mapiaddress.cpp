#include "mail/mapiaddress.hpp"

#include "common/charsets.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace pellacot::mail {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

bool samenocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// An address Outlook stores as SMTP may still be a leftover: "Unknown",
// a bare name, an X500 name. Only a local part, '@' and a domain count.
bool looksliksmtp(std::string_view address) {
    const auto at = address.find('@');
    return at != std::string_view::npos && at > 0 && at + 1 < address.size() && address.front() != '/' &&
           address.find_first_of(" \t\r\n<>") == std::string_view::npos;
}

std::string iconvname(std::uint32_t codepage) {
    switch (codepage) {
        case 20127:
            return "ASCII";
        case 65001:
            return "UTF-8";
        case 50220:
        case 50221:
        case 50222:
            return "ISO-2022-JP";
        case 51932:
            return "EUC-JP";
        case 51936:
            return "GB2312";
        case 51949:
            return "EUC-KR";
        case 52936:
            return "HZ-GB-2312";
        case 54936:
            return "GB18030";
        case 20866:
            return "KOI8-R";
        case 21866:
            return "KOI8-U";
        case 10000:
            return "MACINTOSH";
        default:
            break;
    }
    if (codepage >= 28591 && codepage <= 28606) return "ISO-8859-" + std::to_string(codepage - 28590);
    return "CP" + std::to_string(codepage);
}

constexpr std::array<unsigned char, 16> oneoffuid = {0x81, 0x2b, 0x1f, 0xa4, 0xbe, 0xa3, 0x10, 0x19,
                                                     0x9d, 0x6e, 0x00, 0xdd, 0x01, 0x0f, 0x54, 0x02};
constexpr std::array<unsigned char, 16> wrappeduid = {0xc0, 0x91, 0xad, 0xd3, 0x51, 0x9d, 0xcf, 0x11,
                                                      0xa4, 0xa9, 0x00, 0xaa, 0x00, 0x47, 0xfa, 0xa4};

bool hasuid(std::string_view bytes, std::size_t at, const std::array<unsigned char, 16>& uid) {
    return bytes.size() >= at + uid.size() && std::memcmp(bytes.data() + at, uid.data(), uid.size()) == 0;
}

// The next NUL-ended string of a one-off identifier, moving past it; nothing
// when the bytes end first.
std::optional<std::string> oneoffstring(std::string_view& rest, bool unicode, std::uint32_t codepage) {
    if (unicode) {
        for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
            if (rest[i] == '\0' && rest[i + 1] == '\0') {
                std::string text = utf16toutf8(rest.substr(0, i));
                rest.remove_prefix(i + 2);
                return text;
            }
        }
        return std::nullopt;
    }
    const auto end = rest.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    std::string text = codepagetoutf8(rest.substr(0, end), codepage);
    rest.remove_prefix(end + 1);
    return text;
}

}  // namespace

void readtransportheaders(MessageReader& reader, ArchiveItem& item) {
    // Exchange puts a line of its own above the headers it kept ("Microsoft
    // Mail Internet Headers Version 2.0"): no header field, so no part of
    // the headers handed on.
    const auto end = item.headers.find('\n');
    const auto colon = item.headers.find(':');
    if (end != std::string::npos && (colon == std::string::npos || colon > end))
        item.headers.erase(0, end + 1);
    if (item.headers.empty()) return;
    reader.read(item.headers, item.addresses);
}

void addaddressee(ArchiveItem& item, const Addressee& who) {
    std::string_view address = trimmed(who.smtp);
    if (!looksliksmtp(address)) {
        address = trimmed(who.email);
        const bool smtptype = who.type.empty() || samenocase(who.type, "SMTP");
        if (!smtptype || !looksliksmtp(address)) {
            const bool exchange = samenocase(who.type, "EX") || (!address.empty() && address.front() == '/');
            if (!exchange) return;
            // The transport headers may name the same person with the
            // address the mail travelled under.
            const std::string name = tidyname(who.name, "");
            const bool inheaders =
                !name.empty() && std::any_of(item.addresses.addresses.begin(), item.addresses.addresses.end(),
                                             [&](const FoundAddress& a) { return samenocase(a.name, name); });
            if (!inheaders) ++item.unresolved;
            return;
        }
    }
    const std::string key = lowered(address);
    std::string name = tidyname(who.name, address);
    for (FoundAddress& a : item.addresses.addresses) {
        if (a.address != key || a.field != who.field) continue;
        // Transport headers often carry a bare address where Outlook's own
        // table keeps the name it resolved; a name the headers give wins.
        if (a.name.empty()) a.name = std::move(name);
        return;
    }
    item.addresses.addresses.push_back({key, std::string(address), std::move(name), who.field});
}

Field recipientfield(std::uint32_t type) {
    switch (type & 0x0f) {
        case 2:
            return Field::cc;
        case 3:
            return Field::bcc;
        default:
            return Field::to;
    }
}

std::optional<std::int64_t> filetimeseconds(std::uint64_t filetime) {
    if (filetime == 0) return std::nullopt;
    constexpr std::int64_t from1601to1970 = 11644473600;
    return static_cast<std::int64_t>(filetime / 10000000) - from1601to1970;
}

std::string utf16toutf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() / 2);
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                          (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t c = unit(i);
        if (c == 0) break;
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < units && unit(i + 1) >= 0xdc00 && unit(i + 1) < 0xe000) {
            c = 0x10000 + ((c - 0xd800) << 10) + (unit(i + 1) - 0xdc00);
            ++i;
        } else if (c >= 0xd800 && c < 0xe000) {
            c = 0xfffd;
        }
        appendutf8(out, static_cast<char32_t>(c));
    }
    return out;
}

std::string codepagetoutf8(std::string_view bytes, std::uint32_t codepage) {
    iconv_t cd = iconv_open("UTF-8", iconvname(codepage).c_str());
    const bool fallback = cd == reinterpret_cast<iconv_t>(-1);
    if (fallback) cd = iconv_open("UTF-8", "CP1252");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(bytes);
    std::string out;
    char buffer[1024];
    char* in = const_cast<char*>(bytes.data());
    std::size_t inleft = bytes.size();
    while (inleft > 0) {
        char* to = buffer;
        std::size_t toleft = sizeof buffer;
        const std::size_t done = iconv(cd, &in, &inleft, &to, &toleft);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            // A byte the code page does not map, or a sequence cut short.
            out += "\xef\xbf\xbd";
            ++in;
            --inleft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* to = buffer;
    std::size_t toleft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &to, &toleft);  // the shift back of stateful code pages
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    iconv_close(cd);
    // No byte of the Windows-125x code pages stands for a C1 control: one in
    // the text came from a byte the code page leaves unmapped, which GNU
    // iconv refuses and Windows' tables pass through as the control.
    // Unmapped reads the same on both systems.
    if (fallback || (codepage >= 1250 && codepage <= 1258))
        for (std::size_t at = 0; (at = out.find('\xc2', at)) != std::string::npos;) {
            const auto next = at + 1 < out.size() ? static_cast<unsigned char>(out[at + 1]) : 0;
            if (next >= 0x80 && next <= 0x9f)
                out.replace(at, 2, "\xef\xbf\xbd");
            else
                ++at;
        }
    return out;
}

std::optional<Addressee> oneoffentry(std::string_view bytes, std::uint32_t codepage) {
    // A member identifier wraps the identifier of the member: after flags
    // and its provider's uid comes a type byte whose low half says what is
    // wrapped (0 a one-off; contacts and lists of the store are items of
    // their own and read as such).
    if (hasuid(bytes, 4, wrappeduid)) {
        if (bytes.size() < 21 || (static_cast<unsigned char>(bytes[20]) & 0x0f) != 0) return std::nullopt;
        bytes.remove_prefix(21);
    }
    if (!hasuid(bytes, 4, oneoffuid) || bytes.size() < 24) return std::nullopt;
    const auto flags = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[22]) |
                                                  (static_cast<unsigned char>(bytes[23]) << 8));
    const bool unicode = (flags & 0x8000) != 0;
    std::string_view rest = bytes.substr(24);
    auto name = oneoffstring(rest, unicode, codepage);
    auto type = name ? oneoffstring(rest, unicode, codepage) : std::nullopt;
    auto email = type ? oneoffstring(rest, unicode, codepage) : std::nullopt;
    if (!email) return std::nullopt;
    Addressee who;
    who.name = std::move(*name);
    who.type = std::move(*type);
    who.email = std::move(*email);
    who.field = Field::member;
    return who;
}

}  // namespace pellacot::mail
