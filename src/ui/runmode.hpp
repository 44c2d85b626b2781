#pragma once
// How the window tells which kind of run the next Run makes: the byte scan
// (every <address>), contacts (the messages' address lines with names) or
// people (contacts the archive's owner corresponds with). People mode only
// counts while messages are read.

#include <string>

namespace pellacot {

enum class RunMode { bytescan, contacts, people };

inline RunMode runmode(bool contacts, bool people) {
    if (!contacts) return RunMode::bytescan;
    return people ? RunMode::people : RunMode::contacts;
}

// The window's title: the program's name alone for the byte scan.
inline std::string modetitle(RunMode mode) {
    switch (mode) {
        case RunMode::contacts:
            return "Pellacot \u2014 contacts";
        case RunMode::people:
            return "Pellacot \u2014 people";
        case RunMode::bytescan:
            break;
    }
    return "Pellacot";
}

// The line above the lists of the Output page.
inline std::string modeline(RunMode mode) {
    switch (mode) {
        case RunMode::contacts:
            return "Mode: contacts \u2014 the From, To and Cc lines of each message, with names";
        case RunMode::people:
            return "Mode: people \u2014 only those the archive's owner writes to or hears from";
        case RunMode::bytescan:
            break;
    }
    return "Mode: byte scan \u2014 every <address> in the file (Options > Contacts reads messages)";
}

}  // namespace pellacot
