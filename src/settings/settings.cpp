#include "settings/settings.hpp"

#include "common/paths.hpp"
#include "common/strings.hpp"
#include "common/textfile.hpp"
#include "settings/profile.hpp"

#include <glib.h>

#include "platform/files.hpp"
#include "platform/process.hpp"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <vector>

// The path from the folder of the installed executables to the installed
// documentation, as the build was configured (GNUInstallDirs' bin and
// share/doc/pellacot unless told otherwise).
#ifndef PELLACOT_DOCFOLDER_FROM_BINFOLDER
#define PELLACOT_DOCFOLDER_FROM_BINFOLDER "../share/doc/pellacot"
#endif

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

std::string homefolder() { return platform::homefolder(); }

// Creates folder and any missing parents, private to this user as a
// configuration folder should be. Failures show later, at the first write.
void makefolders(const std::string& folder) {
    // The root (or drive) is there; the folders below it are made in turn.
    for (std::size_t i = platform::rootof(folder).size(); i <= folder.size(); ++i) {
        if (i < folder.size() && !isseparator(folder[i])) continue;
        const std::string part = folder.substr(0, i);
        if (!platform::makefolder(part, 0700) && errno != EEXIST) return;
    }
}

// The user's documents folder as the desktop names it (XDG_DOCUMENTS_DIR in
// user-dirs.dirs of the configuration folder, read by GLib as every GLib
// program reads it, once per process), without a trailing '/'; empty when
// none is named or it is no folder.
std::string documentsfolder() {
    const gchar* named = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    if (named == nullptr) return {};
    std::string folder = named;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return pathkind(folder) == PathKind::folder ? folder : std::string();
}

}  // namespace

Settings defaultsettings(const std::string& programfolder, const std::optional<std::string>& outputfolder) {
    Settings s;
    s.programfolder = programfolder;
    s.filterfolder = programfolder;
    s.outputfolder = outputfolder.value_or(programfolder);
    return s;
}

Settings loadsettings(const std::string& inipath, const std::string& programfolder,
                      const std::optional<std::string>& outputfolder) {
    Settings s = defaultsettings(programfolder, outputfolder);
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

MoreSettings loadmoresettings(const std::string& inipath) {
    const auto flag = [&](std::string_view section, std::string_view key) {
        const auto value = parseint32(readprofilestring(inipath, section, key, "0"));
        return value && *value != 0;
    };
    MoreSettings s;
    s.contacts = flag("Contacts", "Read");
    s.bodies = flag("Contacts", "Bodies");
    s.exportformat = readprofilestring(inipath, "Export", "Format", "");
    s.knownbook = readprofilestring(inipath, "Export", "Known", "");
    s.people = flag("People", "Only");
    s.owner = readprofilestring(inipath, "People", "Me", "");
    return s;
}

bool savemoresettings(const std::string& inipath, const MoreSettings& s) {
    const MoreSettings now = loadmoresettings(inipath);
    std::vector<ProfileEntry> entries;
    if (s.contacts != now.contacts) entries.push_back({"Contacts", "Read", s.contacts ? "1" : "0"});
    if (s.bodies != now.bodies) entries.push_back({"Contacts", "Bodies", s.bodies ? "1" : "0"});
    if (s.exportformat != now.exportformat) entries.push_back({"Export", "Format", s.exportformat});
    if (s.knownbook != now.knownbook) entries.push_back({"Export", "Known", s.knownbook});
    if (s.people != now.people) entries.push_back({"People", "Only", s.people ? "1" : "0"});
    if (s.owner != now.owner) entries.push_back({"People", "Me", s.owner});
    return entries.empty() || writeprofilestrings(inipath, entries) == entries.size();
}

std::string executablefolderof(std::string_view executablepath) {
    std::string folder = folderpart(executablepath);
    // Either separator on Windows, where the path may be spelt with '/'.
    if (folder.size() > 1 && isseparator(folder.back())) folder.pop_back();
    return folder;
}

bool isinstalledfolder(std::string_view executablefolder, std::string_view home) {
    const auto isunder = [executablefolder](std::string_view root) {
        return executablefolder.starts_with(root) &&
               (executablefolder.size() == root.size() || executablefolder[root.size()] == '/');
    };
    if (isunder("/usr") || isunder("/opt")) return true;
    if (home.empty() || home.front() != '/') return false;
    return isunder(joinpath(home, ".local"));
}

std::string configfolderfrom(std::string_view xdgconfighome, std::string_view home) {
    if (xdgconfighome.starts_with('/')) return std::string(xdgconfighome);
    return joinpath(home, ".config");
}

namespace {

// Whether folder is root or below it. The roots are Windows folders: their
// letters are compared without regard to case, '\\' and '/' both separate.
bool withinprogramroot(std::string_view folder, std::string_view root) {
    const auto separates = [](char c) { return c == '/' || c == '\\'; };
    while (!root.empty() && separates(root.back())) root.remove_suffix(1);
    if (root.empty() || folder.size() < root.size()) return false;
    if (lowerascii(folder.substr(0, root.size())) != lowerascii(root)) return false;
    return folder.size() == root.size() || separates(folder[root.size()]);
}

}  // namespace

ProgramFolders chooseprogramfolders(const FolderFacts& facts) {
    const std::string& executablefolder = facts.executablefolder;
    bool installed = isinstalledfolder(executablefolder, facts.home);
    for (const std::string& root : facts.programroots)
        installed = installed || withinprogramroot(executablefolder, root);
    if (!executablefolder.empty() && facts.executablefolderwritable && !installed)
        return {executablefolder, executablefolder, true};
    ProgramFolders folders;
    folders.programfolder = facts.applicationdata.empty()
                                ? joinpath(configfolderfrom(facts.xdgconfighome, facts.home), "pellacot")
                                : joinpath(facts.applicationdata, "Pellacot");
    folders.outputfolder =
        outputfolderfromchoice(!facts.documentsfolder.empty() ? facts.documentsfolder : facts.home);
    return folders;
}

ProgramFolders programfoldersfor(const std::string& executablefolder) {
    FolderFacts facts;
    facts.executablefolder = executablefolder;
    facts.executablefolderwritable = !executablefolder.empty() && platform::canwrite(executablefolder);
    facts.home = homefolder();
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) facts.xdgconfighome = config;
    facts.documentsfolder = documentsfolder();
    facts.applicationdata = platform::applicationdatafolder();
    facts.programroots = platform::installedprogramfolders();
    ProgramFolders folders = chooseprogramfolders(facts);
    if (!folders.ownfolder) makefolders(folders.programfolder);
    return folders;
}

std::string programfolderfor(const std::string& executablefolder) {
    return programfoldersfor(executablefolder).programfolder;
}

std::string installeddocfolder(std::string_view executablefolder) {
    std::vector<std::string_view> parts;
    const auto addparts = [&parts](std::string_view path) {
        while (!path.empty()) {
            const std::size_t slash = path.find('/');
            const std::string_view part = path.substr(0, slash);
            path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                if (!parts.empty()) parts.pop_back();
                continue;
            }
            parts.push_back(part);
        }
    };
    const std::string_view relative = PELLACOT_DOCFOLDER_FROM_BINFOLDER;
    if (!relative.starts_with('/')) addparts(executablefolder);
    addparts(relative);
    std::string folder;
    for (const std::string_view part : parts) {
        folder += '/';
        folder += part;
    }
    return folder.empty() ? "/" : folder;
}

std::string helpfolderfor(const std::string& executablefolder) {
    if (fileexists(joinpath(executablefolder, "pellacot.html"))) return executablefolder;
    if (std::string installed = installeddocfolder(executablefolder);
        fileexists(joinpath(installed, "pellacot.html")))
        return installed;
    return executablefolder;
}

std::string settingspath(const std::string& programfolder) { return joinpath(programfolder, "pellacot.ini"); }

std::string initialoutputpath(std::string_view outputfolder, bool txt) {
    return joinpath(outputfolder, txt ? "Pellacot_Output.txt" : "Pellacot_Output.csv");
}

std::string outputfolderfromchoice(std::string chosen) {
    if (chosen == "/") chosen.clear();
    return chosen;
}

namespace {

// A folder's text as compared: letters in lower case and every separator
// the native one (Windows takes '/' as well as '\\').
std::string comparablefolder(std::string folder) {
    for (char& c : folder) c = isseparator(c) ? pathseparator : lowerascii(c);
    return folder;
}

}  // namespace

bool outputpathinfolder(std::string_view outputpath, std::string_view folder) {
    return comparablefolder(folderpart(outputpath)) == comparablefolder(joinpath(folder, ""));
}

std::string alignoutputpath(std::string_view folder, std::string_view outputpath) {
    return joinpath(folder, filenamepart(outputpath));
}

}  // namespace pellacot
