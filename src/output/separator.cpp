#include "output/separator.hpp"

#include "common/strings.hpp"

#include <utility>

namespace pellacot {

std::string encodeseparator(std::string_view separator) {
    if (separator.empty()) return {};
    std::string code = std::to_string(static_cast<unsigned char>(separator[0]));
    if (separator.size() >= 2) {
        code += '&';
        code += std::to_string(static_cast<unsigned char>(separator[1]));
    }
    return code;
}

std::optional<std::string> parseseparator(std::string_view code) {
    if (code.empty()) return std::string();
    if (code.size() > 7) return std::nullopt;
    const auto character = [](std::string_view number) -> std::optional<char> {
        const auto value = parseint32(number);
        if (!value) return std::nullopt;
        return static_cast<char>(static_cast<std::uint32_t>(*value) & 0xFFu);
    };
    const auto amp = code.find('&');
    if (amp == std::string_view::npos || amp == 0) {
        const auto c = character(code);
        if (!c) return std::nullopt;
        return std::string(1, *c);
    }
    const auto first = character(code.substr(0, amp));
    const auto second = character(code.substr(amp + 1));
    if (!first || !second) return std::nullopt;
    return std::string{*first, *second};
}

DecodedSeparator decodeseparator(std::string_view code) {
    auto separator = parseseparator(code);
    if (!separator) return {{}, messedupinimessage};
    return {std::move(*separator), {}};
}

}  // namespace pellacot
