#pragma once
// A stable identifier for a contact, derived from its address alone, so the
// same person gets the same card identifier in every export, on every
// machine, and address books can tell an update from a new contact.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pellacot {

// The SHA-1 digest of the bytes (GLib computes it).
std::array<std::uint8_t, 20> sha1(std::string_view bytes);

// A name-based UUID (version 5, SHA-1) in its usual text form, lower-case
// hexadecimal with hyphens.
std::string uuid5(const std::array<std::uint8_t, 16>& namespaceid, std::string_view name);

// The namespace for names that are URLs (6ba7b811-9dad-11d1-80b4-00c04fd430c8).
inline constexpr std::array<std::uint8_t, 16> urlnamespace = {0x6b, 0xa7, 0xb8, 0x11, 0x9d, 0xad, 0x11, 0xd1,
                                                              0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};

// The UUID of "mailto:" + address in the URL namespace: anyone can derive
// it again from the address, and distinct addresses give distinct UUIDs.
std::string contactuid(std::string_view address);

}  // namespace pellacot
