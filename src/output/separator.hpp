#pragma once
// The separator written after every address, held in the settings file as a
// code of decimal character codes: "" (none), "44" (comma), "13&10" (CR LF).

#include <optional>
#include <string>
#include <string_view>

namespace pellacot {

class Desktop;

inline constexpr std::string_view defaultseparatorcode = "13&10";
inline constexpr const char* messedupinimessage =
    "The ini-file been messed up! Please delete it from program folder.";

// The code of the first two characters of the text; never fails.
std::string encodeseparator(std::string_view separator);

// The separator of a code, or nothing when the code is malformed.
std::optional<std::string> parseseparator(std::string_view code);

// As parseseparator, but a malformed code is fatal: the error box asks the
// user to delete the settings file and the program ends. The caller gets
// nothing back and must stop at once without writing anything.
std::optional<std::string> decodeseparator(std::string_view code, Desktop& desktop);

}  // namespace pellacot
