#pragma once
// The six settings Pellacot keeps from one start to the next, their file and
// the folder rules around them.
//
// The settings file holds, as written from scratch (CR LF line ends, no blank
// lines):
//   [Locations]
//   Dbx=<DBX folder>
//   Filter=<filter folder>
//   Output=<output folder>
//   [Output kind]
//   Txt=1|0
//   Header=1|0
//   Separator=<separator code>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellacot {

struct Settings {
    std::string programfolder;  // not stored: where the settings and history files live
    std::string dbxfolder;
    std::string filterfolder;
    std::string outputfolder;
    bool txt = true;     // text output (".txt"); off: comma-separated values (".csv")
    bool header = true;  // the output file starts with its header line
    std::string separator = "13&10";

    bool operator==(const Settings&) const = default;
};

// The values a first start uses: no DBX folder, the filter folder in the
// program folder, the output folder given (programfoldersfor() chooses it;
// without one, the program folder too), text output with header, CR LF
// between addresses.
Settings defaultsettings(const std::string& programfolder,
                         const std::optional<std::string>& outputfolder = std::nullopt);

// Reads the settings file in the order Dbx, Filter, Output, Txt, Header,
// Separator. A missing file or key gives the default; a key present with an
// empty value gives the empty text. Texts are taken verbatim. A flag is a
// whole number (decimal, or hexadecimal after "0x" or "$"), on when not 0;
// a value that is not such a number gives the default.
// outputfolder: the default output folder, as for defaultsettings.
Settings loadsettings(const std::string& inipath, const std::string& programfolder,
                      const std::optional<std::string>& outputfolder = std::nullopt);

// The outcome of writing the settings file. Writing stops at the first value
// that cannot be written; that one and the values after it stay as they were.
struct SaveSettingsResult {
    bool ok = true;
    std::string path;          // the settings file
    std::string_view section;  // the value that failed, when !ok
    std::string_view key;

    explicit operator bool() const { return ok; }
    // The error box text for a failure: "Unable to write to " + path.
    std::string message() const;
};

// Writes all six values, changed or not, in the order Dbx, Filter, Output
// ("Locations"), Txt, Header, Separator ("Output kind"); flags as "1"/"0".
// The file is rewritten once for all of them and replaced as a whole, so a
// failure (a full disk, say) leaves the old file with every line it had.
[[nodiscard]] SaveSettingsResult savesettings(const std::string& inipath, const Settings& s);

// The folder of an executable path: everything before its last '/', except
// that an executable in the root keeps "/".
std::string executablefolderof(std::string_view executablepath);

// Whether an executable in this folder is an installed program: one under
// /usr (so also /usr/local) or /opt, which belong to the system, not to the
// user, whoever runs the program; or one under home/.local (an install with
// the prefix ~/.local), whose bin folder the user's programs share. An empty
// home names no such folder.
bool isinstalledfolder(std::string_view executablefolder, std::string_view home);

// What the folder rules look at, gathered once at start so that the rules
// themselves are plain functions of it.
struct FolderFacts {
    std::string executablefolder;
    bool executablefolderwritable = false;  // this user may create files there
    std::string home;                       // the home folder
    std::string xdgconfighome;              // $XDG_CONFIG_HOME as set
    std::string documentsfolder;            // the user's documents folder when it exists, else empty
    // Where the system keeps programs' settings (Windows' %APPDATA%); empty
    // where the configuration folder rules apply instead.
    std::string applicationdata;
    // Further folders of installed programs (Windows' Program Files).
    std::vector<std::string> programroots;
};

// Where a program's files go.
struct ProgramFolders {
    std::string programfolder;  // settings and history files; the default filter folder
    std::string outputfolder;   // the default output folder
    bool ownfolder = false;     // programfolder is the executable's own folder

    bool operator==(const ProgramFolders&) const = default;
};

// A program the user keeps in a folder of their own (a portable copy, an
// uninstalled build) keeps everything in that folder when it may write there.
// An installed program never writes beside its executable, even as root, and
// a program in a folder it cannot write to cannot: both keep their settings
// and histories in the configuration folder's "pellacot" (the application
// data's "Pellacot" where the system names that folder, as Windows does) and
// propose output files in the documents folder (else the home folder), not
// in a hidden configuration folder. An executable below one of the
// programroots is installed too.
ProgramFolders chooseprogramfolders(const FolderFacts& facts);

// $XDG_CONFIG_HOME when it is an absolute path; otherwise (unset, empty or
// relative) home + "/.config".
std::string configfolderfrom(std::string_view xdgconfighome, std::string_view home);

// Gathers the facts for this process (home from $HOME else the password
// entry, $XDG_CONFIG_HOME, the documents folder that the configuration
// folder's user-dirs.dirs names, whether the executable folder is writable),
// chooses, and creates the configuration folder when it holds the program's
// files. GLib reads user-dirs.dirs once per process and keeps what it read
// (g_reload_user_special_dirs_cache reads it again). A folder that cannot be created
// is still returned: the first write into it then reports the failure.
ProgramFolders programfoldersfor(const std::string& executablefolder);

// programfoldersfor(executablefolder).programfolder.
std::string programfolderfor(const std::string& executablefolder);

// The folder that holds the manual pellacot.html: the executable's folder when
// the manual is there (an uninstalled build, a portable copy), else the
// installed documentation folder found from the executable's folder
// (bin/../share/doc/pellacot in the usual layout) when it is there; else the
// executable's folder, where the window then finds no manual.
std::string helpfolderfor(const std::string& executablefolder);

// The installed documentation folder for an executable folder, by the path
// the build was configured with, resolved by text: "/usr/bin" gives
// "/usr/share/doc/pellacot".
std::string installeddocfolder(std::string_view executablefolder);

// What the window remembers beyond the six settings above, each in a section
// of its own so that the six keep their layout:
//   [Contacts]
//   Read=1|0        read the messages for contacts with names (off: the byte scan)
//   Bodies=1|0      also the addresses in the message texts
//   [Export]
//   Format=<name>   the format the found list was last exported in
//   Known=<path>    the address book whose people a run leaves out
//   [People]
//   Only=1|0        reading messages, only the people the owner corresponds with
//   Me=<addresses>  the owner's addresses, comma-separated (empty: found in the messages)
struct MoreSettings {
    bool contacts = false;
    bool bodies = false;
    std::string exportformat;  // empty until a first export
    std::string knownbook;     // empty for none
    bool people = false;
    std::string owner;

    bool operator==(const MoreSettings&) const = default;
};

// Missing keys give the defaults; a flag is on for a whole number not 0.
MoreSettings loadmoresettings(const std::string& inipath);

// Writes the values that differ from what the file holds now (a missing key
// counts as its default), in one replace of the file; a file of a program that
// never changed them stays as it is. False when the file cannot be written.
[[nodiscard]] bool savemoresettings(const std::string& inipath, const MoreSettings& s);

// programfolder + "/pellacot.ini"; a program folder "/" keeps its single '/'.
std::string settingspath(const std::string& programfolder);

// The output path proposed at start: output folder, "/", "Pellacot_Output"
// and ".txt" for text output or ".csv" for comma-separated output.
std::string initialoutputpath(std::string_view outputfolder, bool txt);

// The output folder to hold for a folder chosen in the Options menu: the root
// "/" is held as the empty text, so that joining a name gives "/name".
std::string outputfolderfromchoice(std::string chosen);

// Whether the folder part of outputpath is folder + "/", ASCII letter case
// ignored. An output path already in the chosen folder needs no alignment.
bool outputpathinfolder(std::string_view outputpath, std::string_view folder);

// folder + "/" + the file name part of outputpath (folder + "/" alone when
// the path names no file).
std::string alignoutputpath(std::string_view folder, std::string_view outputpath);

}  // namespace pellacot
