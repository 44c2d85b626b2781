/*
 * Turns the settings file's separator code into the separator text, or shows the decoding error
 * and has the desktop end the program.
 */
#include "ui/windowseparator.hpp"

#include "common/desktop.hpp"
#include "output/separator.hpp"

#include <utility>

namespace pellacot {

std::optional<std::string> separatororquit(std::string_view code, Desktop& desktop) {
    DecodedSeparator decoded = decodeseparator(code);
    if (decoded.ok()) return std::move(decoded.separator);
    desktop.showerror(decoded.error);
    desktop.fatalquit();
    return std::nullopt;
}

}  // namespace pellacot
