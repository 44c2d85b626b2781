#pragma once
// The separator code of the settings file as the window uses it. The code
// is read from a file the user may have edited: a malformed one means the
// settings cannot be trusted, so the window shows the error and ends the
// program before anything is written with a separator it cannot know.

#include <optional>
#include <string>
#include <string_view>

namespace pellacot {

class Desktop;

// The separator of the code. For a malformed code: the error box, then the
// fatal quit; nothing comes back, and the caller stops at once.
std::optional<std::string> separatororquit(std::string_view code, Desktop& desktop);

}  // namespace pellacot
