// abook's own addressbook file, as abook itself writes it: abook reads a
// value as the bytes after "=" up to the line end, with no escapes, so
// commas, quotes and backslashes in names come back as they are (its vCard
// and mutt readers keep escapes literally).

#include "output/exportparts.hpp"
#include "output/exporttext.hpp"

namespace pellacot::exportparts {

void appendabookstart(std::string& out) {
    out += "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n\n\n";
}

void appendabook(const Contact& contact, std::size_t number, std::string& out) {
    // A line ends a value: every control but the tab is shown as a symbol.
    const std::string address = showcontrols(repairutf8(contact.address), ControlKeep::tab);
    std::string name = showcontrols(repairutf8(contact.name), ControlKeep::tab);
    // abook passes over a contact without a name, and trims white space.
    const auto first = name.find_first_not_of(" \t");
    if (first == std::string::npos)
        name = address;
    else
        name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
    out += "[" + std::to_string(number) + "]\n";
    out += "name=" + name + "\n";
    out += "email=" + address + "\n\n";
}

}  // namespace pellacot::exportparts
