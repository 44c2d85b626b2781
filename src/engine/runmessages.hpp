#pragma once
// The messages of a run, each spelt once: the job, its checks and the export
// of contacts share them, and the front ends show them as they come.

#include <cstdint>
#include <string>
#include <string_view>

namespace pellacot::runmessages {

inline constexpr const char* nomailbox = "DBX-file does not exist!??? Please check input data";
inline constexpr const char* emptymailbox = "DBX-file is empty!??? Please choose other file!!!";
inline constexpr const char* nooutput = "You forgot to give an output-file... please check input data!";
inline constexpr const char* outputismailbox =
    "The output-file is the dbx-file itself! Please choose another output-file.";

inline std::string joined(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string text;
    text.reserve(a.size() + b.size() + c.size());
    return text.append(a).append(b).append(c);
}

// A mailbox that cannot be opened, measured or read (what: its path, or
// "standard input is closed").
inline std::string mailboxunreadable(std::string_view what) {
    return joined("Error: Unable to read dbx-file: ", what);
}
inline std::string mailboxunclosable(std::string_view mailbox) {
    return joined("Fatal Error: Unable to close dbx-file: ", mailbox,
                  "! Probably system error, restart computer.");
}
// The output cannot be written (what: "standard output is closed"), the
// output file cannot be made (a wrong path, no file there), or a write to it
// failed.
inline std::string outputunusable(std::string_view what, std::string_view why = {}) {
    return joined("Error: Unable to write to output-file: ", what, why);
}
inline std::string outputuncreatable(std::string_view output) {
    return outputunusable(output, "... please enter a valid path... see input data!");
}
inline std::string outputunwritable(std::string_view output) {
    return outputunusable(output, "... probably out of diskspace or read-only folder.");
}
inline std::string outputinmailfolder(std::string_view clash) {
    return joined("The output-file ", clash, "! Please choose another output-file.");
}
// A file the run would write or read is where the temporary file goes.
inline std::string temporaryneeded(std::string_view temporary) {
    return joined("The file ", temporary,
                  " is needed as temporary file during a run! Please choose another file.");
}
inline std::string temporaryuncreatable(std::string_view temporary) {
    return joined("Error: Unable to write to temporary-file: ", temporary,
                  "... . Probably disk full or folder read-only.");
}
inline std::string temporaryunwritable(std::string_view temporary) {
    return joined("Error: Unable to write to temp-file: ", temporary,
                  "... probably out of diskspace or read-only folder.");
}
// What could not be read whole, told after the run however it ended.
inline std::string damagedmessages(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " message" : " messages") +
           " could be read only in part (a damaged mail folder file)";
}
inline std::string unreadfields(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " address field was" : " address fields were") +
           " left unread (nested too deeply)";
}
inline std::string unreadparts(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " message part was" : " message parts were") +
           " left unread (nested too deeply)";
}
// How many addressees an Outlook archive knew only by an Exchange name: told
// after the run.
inline std::string unresolved(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " addressee was" : " addressees were") +
           " left out: the mail folder knows them only by an Exchange name, with no e-mail address";
}
// How many files of a mail folder were passed over: told after the run.
inline std::string skippedfiles(std::int64_t count) {
    return std::to_string(count) +
           (count == 1 ? " file in a mail folder was" : " files in a mail folder were") +
           " passed over (no mail file)";
}
inline std::string excludedunwritable(std::string_view excluded) {
    return joined("Unable to write to ", excluded);
}

}  // namespace pellacot::runmessages
