#pragma once
// Reading and writing single values of an ini ("profile") file by section and
// key, in the layout the Windows build of Pellacot reads and writes, so a
// settings file moves between the two unchanged.
//
// Layout, as both functions understand it:
//  - Lines end with CR LF, a lone CR or a lone LF; written lines end with CR LF.
//  - Spaces and tabs around a whole line are ignored.
//  - "[name]" opens a section; the name is the text between '[' and the first
//    ']', without spaces and tabs around it. Lines before the first section
//    belong to no section and are never read.
//  - "key=value" holds a value: the key is the text before the first '=' and
//    the value the text after it, both without spaces and tabs around them.
//    A value enclosed in a matching pair of '"' or '\'' loses that pair, as
//    the Windows reader does. A line without '=' holds nothing and is kept
//    as it is by writes.
//  - Section and key names match without regard to ASCII letter case; the
//    first matching section and, in it, the first matching key count.
//
// Trimming follows the Windows profile functions so that hand-edited files
// ("Dbx = /home/me") read the same on both systems. Because the reader trims
// and unquotes, the writer puts a value in double quotes when it starts or
// ends with a space or tab, or is itself enclosed in matching quotes; every
// single-line value therefore reads back exactly as it was written.

#include <string>
#include <string_view>

namespace pellacot {

// The longest value a read gives back; longer values are cut to this length,
// as with the 2048-byte buffer of the Windows reader.
inline constexpr std::size_t maxprofilevalue = 2047;

// The value of key in section of the ini file at path. A key present with an
// empty value gives "" (not the fallback); a missing file, section or key, or
// a path that is not a regular file, gives the fallback.
std::string readprofilestring(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view fallback);

// Sets key in section of the ini file at path to value. Creates the file and
// the section when missing (a new section goes at the end of the file, with no
// blank line before it; a new key goes after the last non-blank line of its
// section). An existing key keeps its line, its spelling and its place; every
// other line stays as it was, in its order. The whole file is written back
// with CR LF line ends.
// The file is rewritten in place, as the Windows function does: a full disk
// can leave it cut short, but its owner, mode and links stay as they were.
// Returns false when the folder is missing or read-only, an existing file
// cannot be read (nothing is written then, so its other lines are not lost),
// the disk is full, or the names or the value cannot be stored on one ini
// line (an empty or space-padded name, a section name holding ']', a key
// holding '=' or starting with '[', any CR, LF or NUL; nothing is written).
bool writeprofilestring(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace pellacot
