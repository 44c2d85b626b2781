#include "platform/bytes.hpp"

#include <cstring>
#include <string_view>

namespace pellacot::platform {

const char* findbytes(const char* haystack, std::size_t length, const char* needle, std::size_t size) {
#if defined(__GLIBC__)
    // glibc's two-way search: the fastest at hand for long buffers.
    return static_cast<const char*>(memmem(haystack, length, needle, size));
#else
    const std::string_view text(haystack, length);
    const std::size_t at = text.find(std::string_view(needle, size));
    return at == std::string_view::npos ? nullptr : haystack + at;
#endif
}

}  // namespace pellacot::platform
