// JSON Lines: one object per contact, so a stream of contacts can be read
// a line at a time.

#include "output/exportparts.hpp"
#include "output/exporttext.hpp"

#include <cstdio>

namespace pellacot::exportparts {
namespace {

std::string jsondate(const std::optional<std::int64_t>& seconds) {
    return seconds ? jsonstring(isoutc(*seconds)) : "null";
}

}  // namespace

std::string jsonstring(std::string_view text) {
    const std::string utf8 = repairutf8(text);
    std::string out = "\"";
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    out += escape;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

void appendjson(const Contact& contact, std::string& out) {
    out += "{\"address\":" + jsonstring(contact.address);
    out += ",\"name\":" + jsonstring(contact.name);
    out += ",\"messages\":" + std::to_string(contact.messages);
    // Messages from them and from the archive's owner to them.
    out += ",\"from\":" + std::to_string(contact.fromthem);
    out += ",\"sent_to\":" + std::to_string(contact.fromowner);
    out += ",\"first\":" + jsondate(contact.first);
    out += ",\"last\":" + jsondate(contact.last);
    out += "}\n";
}

}  // namespace pellacot::exportparts
