#pragma once
// Helpers of the "Output kind" dialog that need no window: the words that
// explain a separator as it is typed, the extension that follows the chosen
// output kind, and the two help texts.

#include <string>
#include <string_view>

namespace pellacot {

inline constexpr std::string_view txtextension = ".txt";
inline constexpr std::string_view csvextension = ".csv";
// The extension of the chosen output kind: text or comma-separated values.
inline constexpr std::string_view outputextension(bool txt) { return txt ? txtextension : csvextension; }

inline constexpr const char* separatorhelptext =
    "- You can enter up to 2 characters in one field\r\n"
    "- Next to the edit box a small explanation will appear as you type\r\n"
    "- Tip: hit \"enter\" while you are in a box, to enter an enter\r\n";

inline constexpr const char* outputkindhelptext =
    "- choose txt file if you want maximum flexibility.\r\n"
    "- choosing csv file is probably the best if your only goal is importing in OE address book.\r\n"
    "- If you want to import the addresses in your OE address book\r\n"
    "then you are recommended to leave the header box checked.";

// The spoken name of a character that is hard to see ("comma", "line feed",
// ...); any other character comes back as itself.
std::string charactername(char c);

// The explanation shown beside the separator box, quotes included:
// "no characters" for an empty text, else the names joined by " and ".
std::string describeseparator(std::string_view text);

// The path with its file name's last extension replaced by wanted (dot
// included); unchanged when it already ends in exactly that extension.
std::string changeextension(std::string_view path, std::string_view wanted);

}  // namespace pellacot
