#pragma once
// Filter files: the exclude filter saved under a name as key=value lines.
//
// Written as (each line ended by CR LF, nothing else in the file):
//   dbxfilter=ok
//   filteritems=Y|N
//   doubles=Y|N
//   longer=Y|N
//   longerthan=<length limit text>
//   item1=<first item>
//   item2=...
// Read leniently: any line order, key names in any letter case, lines ended
// by CR LF, CR or LF, and other lines ignored. The values "ok", "Y" and "N"
// are exact, letter case included.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pellacot {

inline constexpr std::string_view filterextension = ".flt";
// The name whose file is the user's standard filter.
inline constexpr std::string_view standardfiltername = "standard";

// The exclude filter: what the window's controls hold, what a filter file
// stores and what a run applies. A default-constructed value is the default
// filter the program proposes: Specific items off, Doubles on, Longer on with
// the limit 35, no items.
struct ExcludeFilter {
    bool itemson = false;
    bool doubleson = true;
    bool longeron = true;
    std::string longerthan = "35";  // kept as typed; a run converts it
    std::vector<std::string> items;

    bool operator==(const ExcludeFilter&) const = default;
};

// The file's bytes: the five fixed lines and one "itemN=" line per item,
// numbered from 1, every value verbatim.
std::string formatfilter(const ExcludeFilter& filter);

// Replaces the file at path by one holding formatfilter (replacefile: a
// failure leaves an existing file whole). False when the file cannot be
// written, and also, writing nothing, when the limit text or an item holds a
// CR, LF or NUL: such a file would read back as a different filter.
bool writefilterfile(const std::string& path, const ExcludeFilter& filter);

// The key=value lines of a filter file, as the reader sees them.
class FilterFileText {
public:
    // Splits at CR LF, a lone CR and a lone LF; a byte 0 ends the text.
    explicit FilterFileText(std::string_view bytes);

    // The text after the first '=' of the first line whose text before that
    // '=' equals key, ASCII letter case ignored; "" when no line has the key.
    // Nothing is trimmed.
    std::string value(std::string_view key) const;

    // A filter file has the marker value "ok", exactly.
    bool isfilter() const;

private:
    std::unordered_map<std::string, std::string> values_;  // lower-cased key -> first value
};

// The text of the file at path, or nothing when it cannot be opened or read
// (or is not a regular file: a device or pipe is no filter file).
std::optional<FilterFileText> readfilterfile(const std::string& path);

// The values a filter file states. Specific items and Doubles are on unless
// their value is exactly "N" (so a missing key turns them on); Longer is on
// only for exactly "Y"; the limit text is taken as it is. Items are item1,
// item2, ... up to the first one that is missing or empty.
ExcludeFilter interpretfilter(const FilterFileText& text);

// The filter after loading a file over `current`: the three switches and the
// limit text come from the file, its items are appended to the current ones,
// and a limit text that differs from the current one sets Longer again (on
// for a non-empty text, off for an empty one), as editing the limit does.
ExcludeFilter applyfilterfile(const ExcludeFilter& current, const FilterFileText& text);

// filterfolder + "/" + name + ".flt", joined verbatim: an empty folder gives
// a path starting with '/', an empty name a file called ".flt".
std::string filterpath(std::string_view filterfolder, std::string_view name);

}  // namespace pellacot
