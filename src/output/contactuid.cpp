/*
 * Derives contact identifiers as version 5 UUIDs. sha1 hashes bytes through GLib's GChecksum.
 * uuid5 hashes the namespace's 16 bytes followed by the name, keeps the first 16 digest bytes,
 * stamps the version and variant bits and writes them as text. contactuid applies this to
 * "mailto:" plus the address.
 */
#include "output/contactuid.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace pellacot {

std::array<std::uint8_t, 20> sha1(std::string_view bytes) {
    const std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_SHA1),
                                                                          &g_checksum_free);
    // GLib takes the length as a signed size: a text beyond that goes in pieces.
    constexpr std::size_t most = static_cast<std::size_t>(G_MAXSSIZE);
    // Each piece is at most G_MAXSSIZE bytes; an empty text makes no update and gives the digest
    // of nothing.
    for (std::string_view rest = bytes; !rest.empty(); rest.remove_prefix(std::min(rest.size(), most)))
        g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(rest.data()),
                          static_cast<gssize>(std::min(rest.size(), most)));
    std::array<std::uint8_t, 20> digest{};
    gsize length = digest.size();
    g_checksum_get_digest(checksum.get(), digest.data(), &length);
    return digest;
}

std::string uuid5(const std::array<std::uint8_t, 16>& namespaceid, std::string_view name) {
    std::string input(reinterpret_cast<const char*>(namespaceid.data()), namespaceid.size());
    input.append(name);
    auto digest = sha1(input);
    // The high nibble of byte 6 becomes 5 and the top two bits of byte 8 become 10; digest bytes
    // 16 to 19 are dropped.
    digest[6] = static_cast<std::uint8_t>((digest[6] & 0x0F) | 0x50);  // version 5
    digest[8] = static_cast<std::uint8_t>((digest[8] & 0x3F) | 0x80);  // RFC 4122 variant

    std::string text;
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        text += hex;
    }
    return text;
}

std::string contactuid(std::string_view address) {
    // The address is hashed byte for byte, so addresses that differ only in letter case get
    // different identifiers.
    return uuid5(urlnamespace, "mailto:" + std::string(address));
}

}  // namespace pellacot
