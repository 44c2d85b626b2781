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
#include <vector>

namespace pellacot {

// The longest value a read gives back; longer values are cut to this length,
// as with the 2048-byte buffer of the Windows reader.
inline constexpr std::size_t maxprofilevalue = 2047;

// The value of key in section of the ini file at path. A key present with an
// empty value gives "" (not the fallback); a missing file, section or key, or
// a path that is not a regular file, gives the fallback. A byte 0 ends the
// value, as it ends a string for the Windows reader.
std::string readprofilestring(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view fallback);

// One value to write.
struct ProfileEntry {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

// Sets each key in its section of the ini file at path to its value, in the
// order given, and writes the file once. Creates the file and the sections
// when missing (a new section goes at the end of the file, with no blank line
// before it; a new key goes after the last non-blank line of its section). An
// existing key keeps its line, its spelling and its place; every other line
// stays byte for byte as it was, in its order. The whole file is written back
// with CR LF line ends.
// A value ends at its first byte 0: what follows is never written (it would
// not read back).
// The file is replaced as a whole (replacefile): a full disk or a crash
// leaves the old file whole, a symbolic link stays a link, the mode stays.
// Gives the number of entries the file now holds as asked: all of them on
// success. Writing stops before the first entry that cannot be stored on one
// ini line (an empty or space-padded name, a section name holding ']', a key
// holding '=' or starting with '[', any CR, LF or NUL in a name, a CR or LF
// in the value); the entries before it are written. 0 when nothing could be
// written: the folder is missing or read-only, the existing file is
// read-only or cannot be read (its other lines would be lost), the path is
// no regular file (a FIFO, a device, a folder), or the disk is full.
std::size_t writeprofilestrings(const std::string& path, const std::vector<ProfileEntry>& entries);

// writeprofilestrings for one value: whether it was written.
bool writeprofilestring(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace pellacot
