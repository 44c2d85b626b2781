#pragma once
// The separator written after every address, held in the settings file as a
// code of decimal character codes: "" (none), "44" (comma), "13&10" (CR LF).

#include <optional>
#include <string>
#include <string_view>

namespace pellacot {

inline constexpr std::string_view defaultseparatorcode = "13&10";
inline constexpr const char* messedupinimessage =
    "The ini-file been messed up! Please delete it from program folder.";

// The code of the first two characters of the text; never fails.
std::string encodeseparator(std::string_view separator);

// The separator of a code, or nothing when the code is malformed.
std::optional<std::string> parseseparator(std::string_view code);

// A code decoded for use: the separator, or for a malformed code the error
// with the text the user is to see (messedupinimessage). What follows the
// error is the caller's choice; the window ends the program.
struct DecodedSeparator {
    std::string separator;
    std::string error;  // empty when the code was well formed
    bool ok() const { return error.empty(); }
};
DecodedSeparator decodeseparator(std::string_view code);

}  // namespace pellacot
