#pragma once
// Byte searches the C library offers on Linux but not on Windows.

#include <cstddef>

namespace pellacot::platform {

// The first place where the needle's bytes occur in the haystack; nullptr
// when nowhere (memmem).
const char* findbytes(const char* haystack, std::size_t length, const char* needle, std::size_t size);

}  // namespace pellacot::platform
