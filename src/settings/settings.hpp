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

#include <string>
#include <string_view>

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

// The values a first start uses: no DBX folder, the filter and output folders
// in the program folder, text output with header, CR LF between addresses.
Settings defaultsettings(const std::string& programfolder);

// Reads the settings file in the order Dbx, Filter, Output, Txt, Header,
// Separator. A missing file or key gives the default; a key present with an
// empty value gives the empty text. Texts are taken verbatim. A flag is a
// whole number (decimal, or hexadecimal after "0x" or "$"), on when not 0;
// a value that is not such a number gives the default.
Settings loadsettings(const std::string& inipath, const std::string& programfolder);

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

// Where the settings and history files go: the executable's folder when this
// user may write there; otherwise $XDG_CONFIG_HOME/pellacot (an unset, empty
// or relative $XDG_CONFIG_HOME means ~/.config), created when missing. A
// folder that cannot be created is still returned: the first write into it
// then reports the failure.
std::string programfolderfor(const std::string& executablefolder);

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
