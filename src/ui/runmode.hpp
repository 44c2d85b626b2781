#pragma once
// How the window tells which kind of run the next Run makes: the byte scan
// (every <address>), contacts (the messages' address lines with names) or
// people (contacts the archive's owner corresponds with). People mode only
// counts while messages are read.

#include <cstddef>
#include <iterator>
#include <string>

namespace pellacot {

enum class RunMode { bytescan, contacts, people };

inline RunMode runmode(bool contacts, bool people) {
    if (!contacts) return RunMode::bytescan;
    return people ? RunMode::people : RunMode::contacts;
}

// What the window shows of a mode: its title (the program's name alone for
// the byte scan) and the line above the lists of the Output page.
struct ModeTexts {
    const char* title;
    const char* line;
};

inline const ModeTexts& modetexts(RunMode mode) {
    // In the order RunMode lists the modes.
    static const ModeTexts texts[] = {
        {"Pellacot",
         "Mode: byte scan \u2014 every <address> in the file (Options > Contacts reads messages)"},
        {"Pellacot \u2014 contacts",
         "Mode: contacts \u2014 the From, To and Cc lines of each message, with names"},
        {"Pellacot \u2014 people",
         "Mode: people \u2014 only those the archive's owner writes to or hears from"},
    };
    static_assert(std::size(texts) == static_cast<std::size_t>(RunMode::people) + 1);
    return texts[static_cast<std::size_t>(mode)];
}

inline std::string modetitle(RunMode mode) { return modetexts(mode).title; }
inline std::string modeline(RunMode mode) { return modetexts(mode).line; }

}  // namespace pellacot
