/*
 * Checks settings loading and saving on top of the profile functions. loadsettings fills a
 * Settings from the ini file and falls back, key by key, to defaultsettings for the program
 * folder. savesettings writes the fields under [Locations] and [Output kind] and stops at the
 * first key it cannot store. The fixture uses its temporary folder as the program folder, so
 * settingspath puts the ini file there. Later tests cover where the program folder comes from: the
 * executable's folder when it is writable, otherwise a config folder picked from the environment
 * or the system. The last tests cover how an output path is matched to a chosen output folder and
 * moved into it.
 */
#include "settings/settings.hpp"

#include "common/paths.hpp"
#include "common/textfile.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "settings/profile.hpp"
#include "support/savedenv.hpp"
#include "support/systemfiles.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <optional>

namespace pellacot {
namespace {

using testing::SavedEnv;
using testing::TempFolder;

class SettingsTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string programfolder = folder.path();
    // Members are built in declaration order: ini needs programfolder, which needs folder, so
    // these lines must stay in this order.
    std::string ini = settingspath(programfolder);

    void put(std::string_view bytes) { ASSERT_TRUE(writewholefile(ini, bytes)); }
};

TEST_F(SettingsTest, FirstStartWithoutAFileUsesTheDefaults) {
    const Settings s = loadsettings(ini, programfolder);
    EXPECT_EQ(s.programfolder, programfolder);
    EXPECT_EQ(s.dbxfolder, "");
    EXPECT_EQ(s.filterfolder, programfolder);
    EXPECT_EQ(s.outputfolder, programfolder);
    EXPECT_TRUE(s.txt);
    EXPECT_TRUE(s.header);
    EXPECT_EQ(s.separator, "13&10");
    EXPECT_EQ(s, defaultsettings(programfolder));
    // With txt on, the first output path is Pellacot_Output.txt inside the output folder.
    EXPECT_EQ(initialoutputpath(s.outputfolder, s.txt), joinpath(programfolder, "Pellacot_Output.txt"));
    EXPECT_FALSE(fileexists(ini));  // reading never creates the file
}

TEST_F(SettingsTest, MissingKeysTakeDefaultsAndEmptyKeysStayEmpty) {
    // Names come in other letter cases; FILTER is present but empty and overrides the default,
    // while Output is absent and falls back to the program folder.
    put("[locations]\r\nFILTER=\r\nDbx=/mail\r\n[Output kind]\r\nSeparator=\r\n");
    const Settings s = loadsettings(ini, programfolder);
    EXPECT_EQ(s.dbxfolder, "/mail");
    EXPECT_EQ(s.filterfolder, "");  // present and empty: no filter folder
    EXPECT_EQ(s.outputfolder, programfolder);
    EXPECT_TRUE(s.txt);
    EXPECT_TRUE(s.header);
    EXPECT_EQ(s.separator, "");
}

TEST_F(SettingsTest, FlagsAreWholeNumbersOnWhenNotZero) {
    struct Case {
        std::string_view text;
        bool on;
    };
    // A flag is off only when its text reads as zero: 0, 00, 0x0 and $0. Anything else counts as
    // on, including empty text, "yes", "0x" without digits, 1.5 and an eleven-digit number.
    const Case cases[] = {
        {"0", false},   {"1", true},   {"2", true},   {"-1", true},          {"0x10", true},
        {"0x0", false}, {"$0", false}, {"$1F", true}, {"yes", true},         {"", true},
        {"0x", true},   {"1.5", true}, {"00", false}, {"99999999999", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + std::string(c.text) + "]");
        put("[Output kind]\r\nTxt=" + std::string(c.text) + "\r\nHeader=" + std::string(c.text) + "\r\n");
        const Settings s = loadsettings(ini, programfolder);
        EXPECT_EQ(s.txt, c.on);
        EXPECT_EQ(s.header, c.on);
    }
    // With Txt off, the initial output path takes the .csv name instead.
    put("[Output kind]\r\nTxt=0\r\n");
    EXPECT_EQ(initialoutputpath(loadsettings(ini, programfolder).outputfolder, false),
              joinpath(programfolder, "Pellacot_Output.csv"));
}

TEST_F(SettingsTest, AFileWrittenFromScratchHasEightLines) {
    Settings s = defaultsettings(programfolder);
    s.dbxfolder = "/home/me/mail";
    s.header = false;
    // From scratch the writer gives both sections with keys in a fixed order, every line ended by
    // CR LF; header false is stored as 0 and txt true as 1.
    ASSERT_TRUE(savesettings(ini, s));
    EXPECT_EQ(readwholefile(ini).value_or(""),
              "[Locations]\r\n"
              "Dbx=/home/me/mail\r\n"
              "Filter=" +
                  programfolder +
                  "\r\n"
                  "Output=" +
                  programfolder +
                  "\r\n"
                  "[Output kind]\r\n"
                  "Txt=1\r\n"
                  "Header=0\r\n"
                  "Separator=13&10\r\n");
}

TEST_F(SettingsTest, SavedSettingsLoadBackAndOtherLinesStay) {
    // The file is put with LF ends and content that settings do not own: a [Window] section, a
    // More key, and TXT spelled in capitals.
    put("[Window]\nleft=10\n[Output kind]\nTXT=1\nMore=kept\n");
    Settings s;
    s.programfolder = programfolder;
    s.dbxfolder = "";
    // Blanks around a folder name must come back unchanged from loadsettings.
    s.filterfolder = " /space around/ ";
    s.outputfolder = "/";
    s.txt = false;
    s.header = false;
    s.separator = "44";
    ASSERT_TRUE(savesettings(ini, s));
    EXPECT_EQ(loadsettings(ini, programfolder), s);
    EXPECT_EQ(readprofilestring(ini, "Window", "left", ""), "10");
    EXPECT_EQ(readprofilestring(ini, "Output kind", "More", ""), "kept");
    const std::string text = readwholefile(ini).value_or("");
    // The capital TXT line is replaced in place with its spelling kept, More stays after it, and
    // the line ends become CR LF.
    EXPECT_NE(text.find("TXT=0\r\nMore=kept\r\n"), std::string::npos) << text;
}

TEST_F(SettingsTest, WritingStopsAtTheFirstFailure) {
    Settings s = defaultsettings(programfolder);
    s.outputfolder = "/two\nlines";  // cannot be held on one line
    // Output is the third key written: Dbx and Filter before it are stored, while Txt and
    // Separator after it are never written, so they read back as none. The result names the
    // section and key that failed.
    const SaveSettingsResult result = savesettings(ini, s);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.section, "Locations");
    EXPECT_EQ(result.key, "Output");
    EXPECT_EQ(result.message(), "Unable to write to " + ini);
    EXPECT_EQ(readprofilestring(ini, "Locations", "Filter", "none"), programfolder);
    EXPECT_EQ(readprofilestring(ini, "Output kind", "Txt", "none"), "none");
    EXPECT_EQ(readprofilestring(ini, "Output kind", "Separator", "none"), "none");
}

TEST_F(SettingsTest, ReportsTheSettingsFileWhenItCannotBeWritten) {
    // A path in a missing folder and the null device both fail on the very first key, Dbx, and the
    // message names the path as given.
    for (const std::string& path : {folder.file("gone/pellacot.ini"), testing::nulldevice()}) {
        SCOPED_TRACE(path);
        const SaveSettingsResult result = savesettings(path, defaultsettings(programfolder));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.key, "Dbx");
        EXPECT_EQ(result.message(), "Unable to write to " + path);
    }
}

TEST(SettingsPaths, SettingsFileAndExecutableFolder) {
    const std::string sep(1, pathseparator);
    EXPECT_EQ(settingspath("/opt/pellacot"), "/opt/pellacot" + sep + "pellacot.ini");
    // Joining onto the root does not double the separator.
    EXPECT_EQ(settingspath("/"), "/pellacot.ini");
    EXPECT_EQ(executablefolderof("/opt/pellacot/pellacot"), "/opt/pellacot");
    // An executable at the root has / as its folder, not an empty string.
    EXPECT_EQ(executablefolderof("/pellacot"), "/");
}

class ProgramFolderTest : public ::testing::Test {
protected:
    TempFolder folder;
    // The tests set and unset HOME and XDG_CONFIG_HOME, so both are held in SavedEnv members.
    SavedEnv home{"HOME"};
    SavedEnv config{"XDG_CONFIG_HOME"};
};

TEST_F(ProgramFolderTest, AWritableExecutableFolderIsTheProgramFolder) {
    testing::setenvironment("XDG_CONFIG_HOME", folder.file("config"));
    EXPECT_EQ(programfolderfor(folder.path()), folder.path());
    // The config folder is named but must stay missing: a writable executable folder is used
    // without making it.
    EXPECT_EQ(pathkind(folder.file("config")), PathKind::missing);
}

TEST_F(ProgramFolderTest, OtherwiseTheConfigFolderIsCreated) {
    if (!platform::applicationdatafolder().empty())
        GTEST_SKIP() << "this system names the folder for settings itself (see the next test)";
    const std::string noexe = folder.file("no such folder");
    testing::setenvironment("XDG_CONFIG_HOME", folder.file("config"));
    // XDG_CONFIG_HOME joined with pellacot is both returned and created.
    EXPECT_EQ(programfolderfor(noexe), folder.file("config/pellacot"));
    EXPECT_EQ(pathkind(folder.file("config/pellacot")), PathKind::folder);

    // A relative or empty XDG_CONFIG_HOME is not to be used.
    testing::setenvironment("HOME", folder.file("home"));
    // An empty or relative value is passed over for HOME/.config, as is an unset one below.
    for (const char* value : {"", "relative/config"}) {
        SCOPED_TRACE(value);
        testing::setenvironment("XDG_CONFIG_HOME", value);
        EXPECT_EQ(programfolderfor(noexe), folder.file("home/.config/pellacot"));
        EXPECT_EQ(pathkind(folder.file("home/.config/pellacot")), PathKind::folder);
    }
    testing::unsetenvironment("XDG_CONFIG_HOME");
    EXPECT_EQ(programfolderfor(noexe), folder.file("home/.config/pellacot"));

    // The settings then live there.
    const std::string ini = settingspath(programfolderfor(noexe));
    // Saving into the chosen folder shows it was created writable.
    EXPECT_TRUE(savesettings(ini, defaultsettings(programfolderfor(noexe))));
}

// Windows names the folder for programs' settings: an installed copy keeps
// its settings in the application data's "Pellacot", made on first use.
TEST_F(ProgramFolderTest, OtherwiseTheSystemsSettingsFolderIsCreated) {
    const std::string appdata = platform::applicationdatafolder();
    if (appdata.empty())
        GTEST_SKIP() << "this system leaves the settings folder to the program (see the test before)";
    const std::string noexe = folder.file("no such folder");
    const std::string expected = joinpath(appdata, "Pellacot");
    // Asking for a missing executable folder must lead to the system's folder with Pellacot, made
    // if absent.
    EXPECT_EQ(programfolderfor(noexe), expected);
    EXPECT_EQ(pathkind(expected), PathKind::folder);
}

TEST_F(ProgramFolderTest, AReadOnlyExecutableFolderIsNotUsed) {
    if (testing::privileged()) GTEST_SKIP() << "root may write anywhere";
    if (const std::string why = testing::nopermissionbits(); !why.empty()) GTEST_SKIP() << why;
    const std::string readonly = folder.file("bin");
    // Mode 0500 leaves the executable's folder readable but not writable, so the config folder is
    // chosen instead.
    ASSERT_TRUE(platform::makefolder(readonly, 0500));
    testing::setenvironment("XDG_CONFIG_HOME", folder.file("config"));
    EXPECT_EQ(programfolderfor(readonly), folder.file("config/pellacot"));
}

TEST(OutputFolderChoice, RootIsHeldAsEmptySoJoiningGivesSlashName) {
    // Choosing / is held as an empty folder, so joining adds a single separator: /out.txt, not
    // //out.txt; the empty folder still contains /out.txt.
    EXPECT_EQ(outputfolderfromchoice("/"), "");
    EXPECT_EQ(outputfolderfromchoice("/home/me"), "/home/me");
    const std::string sep(1, pathseparator);
    EXPECT_EQ(alignoutputpath(outputfolderfromchoice("/"), "/home/me/out.txt"), sep + "out.txt");
    EXPECT_TRUE(outputpathinfolder("/out.txt", outputfolderfromchoice("/")));
}

TEST(OutputFolderChoice, AlignmentIsNeededOnlyForAnotherFolder) {
    struct Case {
        std::string_view outputpath, folder;
        bool inside;
    };
    // Only direct children count: a file in a subfolder or in the parent is outside, a relative or
    // empty path is never inside, and a path ending in the separator counts as inside.
    const Case cases[] = {
        {"/home/me/out.txt", "/home/me", true},
        {"/Home/ME/out.txt", "/home/me", true},  // letter case does not count
        {"/home/me/sub/out.txt", "/home/me", false},
        {"/home/out.txt", "/home/me", false},
        {"/home/me/", "/home/me", true},
        {"out.txt", "/home/me", false},
        {"", "/home/me", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outputpath) + " in " + std::string(c.folder));
        EXPECT_EQ(outputpathinfolder(c.outputpath, c.folder), c.inside);
    }
    const std::string sep(1, pathseparator);
    // alignoutputpath keeps the file name and swaps the folder; with an empty path only the folder
    // and a separator remain.
    EXPECT_EQ(alignoutputpath("/data", "/old/place/list.csv"), "/data" + sep + "list.csv");
    EXPECT_EQ(alignoutputpath("/data", ""), "/data" + sep);
}

}  // namespace
}  // namespace pellacot
