#pragma once
// Files in a mail folder that are no mail: a run passes them over and says
// how many, in the same words from either front end.

#include "support/tempfolder.hpp"

#include <filesystem>
#include <string>

namespace pellacot::testing {

// A mail folder, "mail" in dir, of one message (from one@example.org) and
// `notes` files that are no mail. Gives its path.
inline std::string mailfolderwithnotes(const TempFolder& dir, int notes) {
    std::filesystem::create_directories(dir / "mail");
    dir.write("mail/1.eml", "From: <one@example.org>\n\nbody\n");
    for (int i = 0; i < notes; ++i) dir.write("mail/note" + std::to_string(i) + ".txt", "a note\n");
    return dir / "mail";
}

// How many files were passed over, and what the run says of them: nothing
// when none was.
struct PassedOver {
    int notes;
    std::string told;
};

inline const PassedOver passedover[] = {
    {0, ""},
    {1, "1 file in a mail folder was passed over (no mail file)"},
    {2, "2 files in a mail folder were passed over (no mail file)"},
};

}  // namespace pellacot::testing
