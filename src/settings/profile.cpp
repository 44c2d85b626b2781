#include "settings/profile.hpp"

#include "common/readfile.hpp"
#include "common/strings.hpp"
#include "common/textfile.hpp"

#include <optional>
#include <vector>

// Our own reader and writer, deliberately: the layout is the Windows
// build's (no escapes, values up to a byte 0, one pair of quotes taken off,
// section and key names without regard to case, the first of two equal
// keys read), and the ini readers at hand (GLib's GKeyFile, QSettings) read
// backslashes as escapes, which Windows paths are full of, so a settings
// file would not read back as the Windows build wrote it.
namespace pellacot {

namespace {

enum class FileState { missing, notregular, unreadable, read };

struct ProfileFile {
    FileState state = FileState::missing;
    std::string text;
};

// Only a regular file is read: a device such as /dev/zero would never end and
// a FIFO would block the window. Its bytes are taken as they are.
ProfileFile readprofilefile(const std::string& path) {
    ReadFile file(path);
    if (!file.isopen())
        return {file.missing()      ? FileState::missing
                : file.notregular() ? FileState::notregular
                                    : FileState::unreadable,
                {}};
    auto text = readwholefile(file);
    if (!text) return {FileState::unreadable, {}};
    return {FileState::read, std::move(*text)};
}

bool isblank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && isblank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isblank(text.back())) text.remove_suffix(1);
    return text;
}

// The section name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> sectionof(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return trim(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

// The key and raw value of a "key=value" line, or nothing for a line without '='.
std::optional<KeyLine> keyof(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return KeyLine{trim(line.substr(0, eq)), trim(line.substr(eq + 1))};
}

bool isquotepair(std::string_view value) {
    return value.size() >= 2 && value.front() == value.back() &&
           (value.front() == '"' || value.front() == '\'');
}

// A value ends at a byte 0, as a string does for the Windows reader; what
// stands before it reads as a value of its own would.
std::string_view uptonul(std::string_view text) { return text.substr(0, text.find('\0')); }

std::string decodevalue(std::string_view raw) {
    raw = trim(uptonul(raw));
    if (isquotepair(raw)) raw = raw.substr(1, raw.size() - 2);
    return std::string(raw.substr(0, maxprofilevalue));
}

// The form of value on its line that decodevalue turns back into value.
std::string encodevalue(std::string_view value) {
    const bool quote =
        !value.empty() && (isblank(value.front()) || isblank(value.back()) || isquotepair(value));
    if (!quote) return std::string(value);
    return "\"" + std::string(value) + "\"";
}

bool holdslinebreak(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos;
}

bool isstorablename(std::string_view name) {
    return !name.empty() && trim(name) == name && !holdslinebreak(name);
}

// Sets the entry's value in lines; false, changing nothing, when the entry
// cannot be stored on one line.
bool setvalue(std::vector<std::string>& lines, const ProfileEntry& entry) {
    const std::string_view section = entry.section;
    const std::string_view key = entry.key;
    if (!isstorablename(section) || section.find(']') != section.npos) return false;
    if (!isstorablename(key) || key.find('=') != key.npos || key.front() == '[') return false;
    const std::string_view value = uptonul(entry.value);
    if (holdslinebreak(value)) return false;

    std::size_t start = lines.size();  // index of the section's "[name]" line
    std::size_t end = lines.size();    // one past its last line
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = sectionof(lines[i]);
        if (!name) continue;
        if (start < lines.size()) {
            end = i;
            break;
        }
        if (equalsnocase(*name, section)) start = i;
    }

    const std::string encoded = encodevalue(value);
    if (start == lines.size()) {
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(std::string(key) + "=" + encoded);
        return true;
    }
    std::size_t last = start;  // last non-blank line of the section
    for (std::size_t i = start + 1; i < end; ++i) {
        if (!trim(lines[i]).empty()) last = i;
        const auto line = keyof(lines[i]);
        if (line && equalsnocase(line->key, key)) {
            lines[i] = std::string(line->key) + "=" + encoded;
            return true;
        }
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last + 1), std::string(key) + "=" + encoded);
    return true;
}

}  // namespace

std::string readprofilestring(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view fallback) {
    const ProfileFile file = readprofilefile(path);
    if (file.state != FileState::read) return std::string(fallback);
    bool inside = false;
    bool seen = false;
    for (const std::string& line : splitlines(file.text)) {
        if (const auto name = sectionof(line)) {
            if (seen) break;  // only the first section of that name counts
            inside = equalsnocase(*name, section);
            seen = inside;
            continue;
        }
        if (!inside) continue;
        if (const auto entry = keyof(line); entry && equalsnocase(entry->key, key))
            return decodevalue(entry->value);
    }
    return std::string(fallback);
}

std::size_t writeprofilestrings(const std::string& path, const std::vector<ProfileEntry>& entries) {
    if (entries.empty()) return 0;
    const ProfileFile file = readprofilefile(path);
    // Only a regular file is rewritten: a FIFO or a device is no settings
    // file, and a file we could not read would lose its other lines.
    if (file.state == FileState::unreadable || file.state == FileState::notregular) return 0;
    std::vector<std::string> lines = splitlines(file.text);
    std::size_t stored = 0;
    while (stored < entries.size() && setvalue(lines, entries[stored])) ++stored;
    if (stored == 0 || !replacefile(path, joinlines(lines))) return 0;
    return stored;
}

bool writeprofilestring(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    return writeprofilestrings(path, {ProfileEntry{section, key, value}}) == 1;
}

}  // namespace pellacot
