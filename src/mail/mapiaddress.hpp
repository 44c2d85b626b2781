#pragma once
// What the Outlook readers (.pst through libpff, .msg through libolecf) share:
// turning an addressee's properties into an address, joining them with the
// addresses of the transport headers, and the value formats of the
// properties (FILETIME, UTF-16 and code-page strings, one-off entry
// identifiers).

#include "mail/archiveitem.hpp"
#include "mail/messagereader.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellacot::mail {

// One addressee as an item's properties describe it.
struct Addressee {
    std::string name;   // display name, UTF-8
    std::string smtp;   // the SMTP address property, when kept
    std::string email;  // the address property, of the address type below
    std::string type;   // "SMTP", "EX" (an Exchange X500 name), ...
    Field field = Field::to;
};

// Reads an item's transport headers into its addresses and date. The
// headers stay in item.headers, less a first line that is no header field.
void readtransportheaders(MessageReader& reader, ArchiveItem& item);

// Adds an addressee to the item unless the same address is there in the
// same field already. The address is the SMTP address property, else the
// address property when its type is SMTP; an Exchange addressee without an
// SMTP address is taken as found when a transport header address carries
// the same display name, and counted in item.unresolved when none does.
// Anything else without an address (a bare name, a fax number) is passed
// over.
void addaddressee(ArchiveItem& item, const Addressee& who);

// The Outlook receipt of a recipient: 1 To, 2 Cc, 3 Bcc; the high bits
// (responsibility, a resend) are flags.
Field recipientfield(std::uint32_t type);

// A FILETIME (100 ns steps since 1601) in seconds since 1970; nothing for
// the zero that stands for no time.
std::optional<std::int64_t> filetimeseconds(std::uint64_t filetime);

// Room past the end of bytes read from memory through libbfio: more than
// any one read of libpff (a block: at most 64 KiB and its trailer) or
// libolecf (a sector, a header) asks for.
inline constexpr std::size_t overread = 1 << 20;

// UTF-16LE to UTF-8, up to the first NUL; unpaired surrogates become U+FFFD.
std::string utf16toutf8(std::string_view bytes);

// 8-bit text in a Windows code page to UTF-8; bytes the code page does not
// map become U+FFFD. An unknown code page is taken as Windows-1252.
std::string codepagetoutf8(std::string_view bytes, std::uint32_t codepage);

// The addressee a one-off entry identifier names (the form Outlook keeps the
// members of a distribution list in that are no contact of the file), also
// when it comes wrapped in a distribution list member identifier; nothing
// when the bytes are neither. 8-bit strings are read in the code page; the
// addressee comes as a list member (Field::member).
std::optional<Addressee> oneoffentry(std::string_view bytes, std::uint32_t codepage = 1252);

}  // namespace pellacot::mail
