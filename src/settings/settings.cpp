#include "settings/settings.hpp"

#include "common/paths.hpp"
#include "common/strings.hpp"
#include "settings/profile.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace pellacot {

namespace {

// One row per stored setting: where it lives in the file and how it turns
// into and out of its text. The order of the rows is the reading and writing
// order.
struct SettingsEntry {
    std::string_view section;
    std::string_view key;
    std::string (*get)(const Settings&);
    void (*set)(Settings&, const std::string&);
};

template <std::string Settings::*field>
constexpr SettingsEntry textsetting(std::string_view section, std::string_view key) {
    return {section, key, [](const Settings& s) { return s.*field; },
            [](Settings& s, const std::string& text) { s.*field = text; }};
}

// A flag keeps its current value (the default while loading) when the text
// is not a whole number.
template <bool Settings::*field>
constexpr SettingsEntry flagsetting(std::string_view section, std::string_view key) {
    return {section, key, [](const Settings& s) { return std::string(s.*field ? "1" : "0"); },
            [](Settings& s, const std::string& text) {
                if (const auto number = parseint32(text)) s.*field = *number != 0;
            }};
}

constexpr std::string_view locations = "Locations";
constexpr std::string_view outputkind = "Output kind";

constexpr SettingsEntry settingsentries[] = {
    textsetting<&Settings::dbxfolder>(locations, "Dbx"),
    textsetting<&Settings::filterfolder>(locations, "Filter"),
    textsetting<&Settings::outputfolder>(locations, "Output"),
    flagsetting<&Settings::txt>(outputkind, "Txt"),
    flagsetting<&Settings::header>(outputkind, "Header"),
    textsetting<&Settings::separator>(outputkind, "Separator"),
};

std::string homefolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/";
}

// Joins without doubling a '/' that folder already ends with (the root).
std::string joinunder(std::string folder, std::string_view name) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += name;
    return folder;
}

// Creates folder and any missing parents, private to this user as a
// configuration folder should be. Failures show later, at the first write.
void makefolders(const std::string& folder) {
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/') continue;
        const std::string part = folder.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
}

}  // namespace

Settings defaultsettings(const std::string& programfolder) {
    Settings s;
    s.programfolder = programfolder;
    s.filterfolder = programfolder;
    s.outputfolder = programfolder;
    return s;
}

Settings loadsettings(const std::string& inipath, const std::string& programfolder) {
    Settings s = defaultsettings(programfolder);
    for (const SettingsEntry& entry : settingsentries)
        entry.set(s, readprofilestring(inipath, entry.section, entry.key, entry.get(s)));
    return s;
}

std::string SaveSettingsResult::message() const { return "Unable to write to " + path; }

SaveSettingsResult savesettings(const std::string& inipath, const Settings& s) {
    // One rewrite of the file for all six values: a close never leaves a
    // file that holds some of the new values and some of the old ones.
    std::vector<std::string> values;
    std::vector<ProfileEntry> entries;
    values.reserve(std::size(settingsentries));
    for (const SettingsEntry& entry : settingsentries) values.push_back(entry.get(s));
    for (std::size_t i = 0; i < values.size(); ++i)
        entries.push_back({settingsentries[i].section, settingsentries[i].key, values[i]});
    const std::size_t stored = writeprofilestrings(inipath, entries);

    SaveSettingsResult result;
    result.path = inipath;
    if (stored < entries.size()) {
        result.ok = false;
        result.section = entries[stored].section;
        result.key = entries[stored].key;
    }
    return result;
}

std::string executablefolderof(std::string_view executablepath) {
    std::string folder = folderpart(executablepath);
    if (folder.size() > 1) striptrailingbackslash(folder);
    return folder;
}

std::string programfolderfor(const std::string& executablefolder) {
    if (!executablefolder.empty() && ::access(executablefolder.c_str(), W_OK) == 0) return executablefolder;
    std::string base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        base = config;
    else
        base = joinunder(homefolder(), ".config");
    const std::string folder = joinunder(base, "pellacot");
    makefolders(folder);
    return folder;
}

std::string settingspath(const std::string& programfolder) {
    return joinunder(programfolder, "pellacot.ini");
}

std::string initialoutputpath(std::string_view outputfolder, bool txt) {
    return joinpath(outputfolder, txt ? "Pellacot_Output.txt" : "Pellacot_Output.csv");
}

std::string outputfolderfromchoice(std::string chosen) {
    if (chosen == "/") chosen.clear();
    return chosen;
}

bool outputpathinfolder(std::string_view outputpath, std::string_view folder) {
    return lowerascii(folderpart(outputpath)) == lowerascii(joinpath(folder, ""));
}

std::string alignoutputpath(std::string_view folder, std::string_view outputpath) {
    return joinpath(folder, filenamepart(outputpath));
}

}  // namespace pellacot
