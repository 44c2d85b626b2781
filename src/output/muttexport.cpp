// mutt alias files. A line passes two parsers: mutt's configuration parser
// (backslash escapes, "$" variables, backquoted commands, "#" comments,
// quotes kept as they are for alias), then the RFC 822 address parser
// (quoted display name with backslash escapes).
//
// The usual line is  alias key "Name" <address>.  A name holding an "@" is
// written after the address as a comment instead,  alias key address (Name),
// the form mutt's manual shows: abook's mutt import takes the first "@" of
// the line for the address and would otherwise file the contact under the
// name. mutt reads both forms alike.

#include "output/exportparts.hpp"
#include "output/exporttext.hpp"

namespace pellacot::exportparts {
namespace {

// A character mutt allows in alias keys besides letters and digits.
bool keycharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '+' || c == '=' ||
           c == '.';
}

// Letters, digits and "-_+=." only, lower-case; anything else becomes "_".
std::string keypart(std::string_view text) {
    std::string key;
    for (const char c : text) {
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        key += keycharacter(lower) ? lower : '_';
    }
    return key;
}

// So that what mutt's configuration parser reads is the text itself.
std::string configtext(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '`' || c == '$' || c == '#') out += '\\';
        out += c;
    }
    return out;
}

// An RFC 822 quoted string.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace

std::string muttkey(std::string_view address, const std::set<std::string>& used) {
    const auto at = address.rfind('@');
    std::string base = keypart(address.substr(0, at));
    if (base.empty()) base = "contact";
    // "-group" is an option of alias, so no key starts with "-".
    if (base.front() == '-') base.front() = '_';
    if (!used.contains(base)) return base;
    if (at != std::string_view::npos) {
        std::string withdomain = base + "-" + keypart(address.substr(at + 1));
        if (!used.contains(withdomain)) return withdomain;
    }
    for (unsigned n = 2;; ++n) {
        std::string numbered = base + "-" + std::to_string(n);
        if (!used.contains(numbered)) return numbered;
    }
}

void appendmutt(const Contact& contact, std::set<std::string>& used, std::string& out) {
    const std::string key = muttkey(contact.address, used);
    used.insert(key);
    // A line ends an alias: line breaks and the other controls are shown as symbols.
    const std::string address = showcontrols(repairutf8(contact.address), ControlKeep::tab);
    const std::string name = showcontrols(repairutf8(contact.name), ControlKeep::tab);

    std::string value;
    if (name.find_first_not_of(" \t") == std::string::npos)
        value = "<" + address + ">";
    else if (name.find('@') != std::string::npos && name.find_first_of("\"<>()\\") == std::string::npos)
        value = address + " (" + name + ")";  // nothing in the name needs escaping in a comment
    else
        value = quoted(name) + " <" + address + ">";
    out += "alias " + key + " " + configtext(value) + "\n";
}

}  // namespace pellacot::exportparts
