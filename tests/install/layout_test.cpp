// Where an installed, a portable and an uninstalled Pellacot keep their files,
// and where the window finds its manual, checked against the install tree that
// the pellacot_install_tree test makes (DESTDIR) and against small fixtures.

#include "common/paths.hpp"
#include "settings/profile.hpp"
#include "settings/settings.hpp"
#include "support/savedenv.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <glib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

using namespace pellacot;
using pellacot::testing::SavedEnv;
using pellacot::testing::TempFolder;

namespace {

// ---------------------------------------------------------------------------
// The manual

// The tree `cmake --install` made with DESTDIR and the prefix /usr.
const std::string destdir = PELLACOT_TEST_DESTDIR;

TEST(ManualFolder, FoundInTheInstalledLayout) {
    if (!fileexists(destdir + "/usr/share/doc/pellacot/pellacot.html"))
        GTEST_SKIP() << "no install tree in " << destdir << " (ctest makes it first)";
    EXPECT_EQ(helpfolderfor(destdir + "/usr/bin"), destdir + "/usr/share/doc/pellacot");
    // Nothing but the programs in bin: the manual no longer goes there.
    EXPECT_FALSE(fileexists(destdir + "/usr/bin/pellacot.html"));
}

#ifdef PELLACOT_TEST_APPDIR
TEST(ManualFolder, FoundBesideTheUninstalledBuild) {
    const std::string appdir = PELLACOT_TEST_APPDIR;
    ASSERT_TRUE(fileexists(appdir + "/pellacot.html")) << "the build copies the manual beside the program";
    EXPECT_EQ(helpfolderfor(appdir), appdir);
}
#endif

TEST(ManualFolder, BesideWinsOverInstalledAndNeitherGivesTheExecutableFolder) {
    TempFolder root;
    ASSERT_EQ(::mkdir(root.file("bin").c_str(), 0755), 0);
    const std::string bin = root.file("bin");
    // Neither: the executable's folder (the window then finds no manual there).
    EXPECT_EQ(helpfolderfor(bin), bin);

    std::filesystem::create_directories(root.file("share/doc/pellacot"));
    root.write("share/doc/pellacot/pellacot.html", "<html></html>");
    EXPECT_EQ(helpfolderfor(bin), root.file("share/doc/pellacot"));

    // A copy of the manual beside the program is the one to open.
    root.write("bin/pellacot.html", "<html></html>");
    EXPECT_EQ(helpfolderfor(bin), bin);
}

TEST(ManualFolder, InstalledDocumentationFolderResolvedByText) {
    const struct {
        const char* executablefolder;
        const char* docfolder;
    } cases[] = {
        {"/usr/bin", "/usr/share/doc/pellacot"},
        {"/usr/local/bin", "/usr/local/share/doc/pellacot"},
        {"/opt/pellacot/bin/", "/opt/pellacot/share/doc/pellacot"},
        {"/tmp/destdir/usr/bin", "/tmp/destdir/usr/share/doc/pellacot"},
        {"/bin", "/share/doc/pellacot"},
        {"/", "/share/doc/pellacot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executablefolder);
        EXPECT_EQ(installeddocfolder(c.executablefolder), c.docfolder);
    }
}

// ---------------------------------------------------------------------------
// Installed or not

TEST(InstalledFolder, SystemFoldersAndTheUsersLocalTreeByWholeNames) {
    const struct {
        const char* folder;
        const char* home;
        bool installed;
    } cases[] = {
        {"/usr/bin", "/home/ann", true},
        {"/usr/local/bin", "/home/ann", true},
        {"/usr", "/home/ann", true},
        {"/opt/pellacot/bin", "/home/ann", true},
        {"/opt", "/home/ann", true},
        {"/home/ann/.local/bin", "/home/ann", true},
        {"/home/ann/.local/bin", "/home/ann/", true},
        {"/usrlocal/bin", "/home/ann", false},
        {"/optical/pellacot", "/home/ann", false},
        {"/home/ann/pellacot", "/home/ann", false},
        {"/home/ann/.localbin", "/home/ann", false},
        {"/home/bob/.local/bin", "/home/ann", false},
        {"/home/ann/.local/bin", "", false},
        {"/.local/bin", "relative", false},
        {"/home/ann/src/pellacot/build/src/app", "/home/ann", false},
        {"/tmp/destdir/usr/bin", "/home/ann", false},
        {"usr/bin", "/home/ann", false},
        {"", "/home/ann", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " with home " + c.home);
        EXPECT_EQ(isinstalledfolder(c.folder, c.home), c.installed);
    }
}

// ---------------------------------------------------------------------------
// The folder rules

struct FolderCase {
    const char* name;
    FolderFacts facts;
    ProgramFolders expected;
};

// Names the case in test output instead of its bytes.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

const FolderFacts ann{"", false, "/home/ann", "", "/home/ann/Documents"};

FolderFacts with(FolderFacts facts, std::string executablefolder, bool writable) {
    facts.executablefolder = std::move(executablefolder);
    facts.executablefolderwritable = writable;
    return facts;
}

const ProgramFolders anninstalled{"/home/ann/.config/pellacot", "/home/ann/Documents", false};

class ProgramFolderRules : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ProgramFolderRules, Choose) {
    const FolderCase& c = GetParam();
    EXPECT_EQ(chooseprogramfolders(c.facts), c.expected);
}

FolderFacts annwithconfig(const char* xdgconfighome) {
    FolderFacts facts = with(ann, "/usr/bin", false);
    facts.xdgconfighome = xdgconfighome;
    return facts;
}

// Ann on Windows: the system names the settings folder and the folders of
// installed programs.
FolderFacts annonwindows(std::string executablefolder, bool writable) {
    FolderFacts facts{std::move(executablefolder), writable, "C:\\Users\\ann", "",
                      "C:\\Users\\ann\\Documents"};
    facts.applicationdata = "C:\\Users\\ann\\AppData\\Roaming";
    facts.programroots = {"C:\\Program Files", "C:\\Program Files (x86)\\",
                          "C:\\Users\\ann\\AppData\\Local\\Programs"};
    return facts;
}

const ProgramFolders anninstalledonwindows{joinpath("C:\\Users\\ann\\AppData\\Roaming", "Pellacot"),
                                           "C:\\Users\\ann\\Documents", false};

FolderFacts annwithoutdocuments(FolderFacts facts) {
    facts.documentsfolder.clear();
    return facts;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramFolderRules,
    ::testing::Values(
        // Installed: never beside the executable, even where root may write.
        FolderCase{"InstalledUsrBin", with(ann, "/usr/bin", false), anninstalled},
        FolderCase{"InstalledUsrBinRunByRoot", with(ann, "/usr/bin", true), anninstalled},
        FolderCase{"InstalledUsrLocal", with(ann, "/usr/local/bin", true), anninstalled},
        FolderCase{"InstalledOpt", with(ann, "/opt/pellacot/bin", true), anninstalled},
        FolderCase{"InstalledInHomeLocal", with(ann, "/home/ann/.local/bin", true), anninstalled},
        // A folder of the user's own: everything stays there.
        FolderCase{"Portable",
                   with(ann, "/home/ann/pellacot", true),
                   {"/home/ann/pellacot", "/home/ann/pellacot", true}},
        FolderCase{"UninstalledBuild",
                   with(ann, "/home/ann/src/pellacot/build/src/app", true),
                   {"/home/ann/src/pellacot/build/src/app", "/home/ann/src/pellacot/build/src/app", true}},
        FolderCase{"PortableInTheRoot", with(ann, "/", true), {"/", "/", true}},
        // A copy it cannot write beside: as an installed one.
        FolderCase{"PortableReadOnly", with(ann, "/media/cdrom/pellacot", false), anninstalled},
        FolderCase{"NoExecutableFolder", with(ann, "", true), anninstalled},
        // The configuration folder.
        FolderCase{"ConfigHomeSet",
                   annwithconfig("/home/ann/cfg"),
                   {"/home/ann/cfg/pellacot", "/home/ann/Documents", false}},
        FolderCase{"ConfigHomeRelative", annwithconfig("cfg"), anninstalled},
        FolderCase{"ConfigHomeEmpty", annwithconfig(""), anninstalled},
        // No documents folder: the home folder; the root as home is held as
        // the empty text, as an output folder chosen as "/" is.
        FolderCase{"NoDocuments",
                   annwithoutdocuments(with(ann, "/usr/bin", false)),
                   {"/home/ann/.config/pellacot", "/home/ann", false}},
        FolderCase{"RootAsHome", {"/usr/bin", false, "/", "", ""}, {"/.config/pellacot", "", false}},
        // Windows: below a Program Files folder (any case, either separator,
        // the per-user one too) a copy is installed, whoever may write there;
        // elsewhere it is portable.
        FolderCase{"WindowsProgramFiles", annonwindows("C:\\Program Files\\Pellacot", true),
                   anninstalledonwindows},
        FolderCase{"WindowsProgramFilesX86", annonwindows("c:\\program files (x86)/Pellacot", true),
                   anninstalledonwindows},
        FolderCase{"WindowsPerUserInstall",
                   annonwindows("C:\\Users\\ann\\AppData\\Local\\Programs\\Pellacot", true),
                   anninstalledonwindows},
        FolderCase{"WindowsPortable",
                   annonwindows("D:\\Tools\\Pellacot", true),
                   {"D:\\Tools\\Pellacot", "D:\\Tools\\Pellacot", true}},
        FolderCase{"WindowsFolderNamedLikeProgramFiles",
                   annonwindows("C:\\Program Files Old\\Pellacot", true),
                   {"C:\\Program Files Old\\Pellacot", "C:\\Program Files Old\\Pellacot", true}},
        FolderCase{"WindowsPortableReadOnly", annonwindows("E:\\Pellacot", false), anninstalledonwindows}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The rules applied to this process's environment

class ProgramFoldersForTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HOME", home.path().c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        g_reload_user_special_dirs_cache();
    }

    // GLib reads user-dirs.dirs once per process: each change is read again.
    void writeuserdirs(const std::string& text) {
        std::filesystem::create_directories(home.file(".config"));
        home.write(".config/user-dirs.dirs", text);
        g_reload_user_special_dirs_cache();
    }

    // The output folder a fresh process finds with this user-dirs.dirs.
    // GLib's reload keeps a folder that the new text no longer names, so
    // each text is read by a child that never read another.
    std::string outputfolderwith(const std::string& userdirs) {
        int fds[2];
        if (::pipe(fds) != 0) return "pipe failed";
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            writeuserdirs(userdirs);
            const std::string folder = programfoldersfor("/usr/bin").outputfolder;
            const bool written =
                ::write(fds[1], folder.data(), folder.size()) == static_cast<ssize_t>(folder.size());
            ::_exit(written ? 0 : 1);
        }
        ::close(fds[1]);
        std::string folder;
        char buffer[512];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            folder.append(buffer, static_cast<std::size_t>(n));
        ::close(fds[0]);
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return "child failed";
        return folder;
    }

    SavedEnv savedhome{"HOME"};
    SavedEnv savedconfig{"XDG_CONFIG_HOME"};
    TempFolder home;
};

TEST_F(ProgramFoldersForTest, InstalledProgramUsesTheConfigurationAndDocumentsFolders) {
    ASSERT_EQ(::mkdir(home.file("Documents").c_str(), 0755), 0);
    writeuserdirs("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    // /usr/bin as it is on this machine: writable when the tests run as root,
    // and still not used.
    const ProgramFolders folders = programfoldersfor("/usr/bin");
    EXPECT_EQ(folders, (ProgramFolders{home.file(".config/pellacot"), home.file("Documents"), false}));
    EXPECT_EQ(pathkind(home.file(".config/pellacot")), PathKind::folder);
    EXPECT_EQ(programfolderfor("/usr/bin"), home.file(".config/pellacot"));

    // The window's first start then proposes the documents folder for output
    // and keeps filters in the program folder.
    const Settings s =
        loadsettings(settingspath(folders.programfolder), folders.programfolder, folders.outputfolder);
    EXPECT_EQ(s.outputfolder, home.file("Documents"));
    EXPECT_EQ(s.filterfolder, home.file(".config/pellacot"));
    EXPECT_EQ(initialoutputpath(s.outputfolder, s.txt), home.file("Documents/Pellacot_Output.txt"));

    // A saved output folder still wins over the default.
    ASSERT_TRUE(writeprofilestring(settingspath(folders.programfolder), "Locations", "Output", "/srv/out"));
    EXPECT_EQ(loadsettings(settingspath(folders.programfolder), folders.programfolder, folders.outputfolder)
                  .outputfolder,
              "/srv/out");
}

// The documents folder user-dirs.dirs names, as the desktop's programs read
// it; home when it names none or none that can be read.
TEST_F(ProgramFoldersForTest, DocumentsFolderFromUserDirs) {
    for (const char* folder : {"Documents", "Mes documents", "Docs", "Old", "New", "elsewhere"})
        ASSERT_EQ(::mkdir(home.file(folder).c_str(), 0755), 0);
    const std::string elsewhere = home.file("elsewhere");
    const struct {
        const char* name;
        std::string userdirs;
        std::optional<std::string> documents;  // in the home folder; nothing for home itself
    } cases[] = {
        {"written by xdg-user-dirs",
         "# This file is written by xdg-user-dirs-update\n"
         "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
         "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
         "Documents"},
        {"translated name with a space", "XDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\n", "Mes documents"},
        {"absolute", "XDG_DOCUMENTS_DIR=\"" + elsewhere + "\"\n", "elsewhere"},
        {"home itself", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", std::nullopt},
        {"home with slash", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", std::nullopt},
        {"trailing slashes", "XDG_DOCUMENTS_DIR=\"$HOME/Documents//\"\n", "Documents"},
        {"blanks and CR LF", "  XDG_DOCUMENTS_DIR = \"$HOME/Docs\"\r\nXDG_MUSIC_DIR=\"$HOME/Music\"\r\n",
         "Docs"},
        {"no line end", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", "Docs"},
        {"later line wins", "XDG_DOCUMENTS_DIR=\"$HOME/Old\"\nXDG_DOCUMENTS_DIR=\"$HOME/New\"\n", "New"},
        {"bad later line keeps the earlier", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DOCUMENTS_DIR=Docs\n",
         "Docs"},
        {"commented out", "# XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", std::nullopt},
        {"other names only", "XDG_DESKTOP_DIR=\"$HOME/Docs\"\nXDG_DOCUMENTS_DIRS=\"$HOME/Docs\"\n",
         std::nullopt},
        {"unquoted", "XDG_DOCUMENTS_DIR=$HOME/Docs\n", std::nullopt},
        {"relative", "XDG_DOCUMENTS_DIR=\"Docs\"\n", std::nullopt},
        {"unterminated", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\n", std::nullopt},
        {"empty text", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outputfolderwith(c.userdirs), c.documents ? home.file(*c.documents) : home.path());
    }
}

TEST_F(ProgramFoldersForTest, MissingDocumentsFolderGivesHome) {
    writeuserdirs("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");  // named but never made
    EXPECT_EQ(programfoldersfor("/usr/bin").outputfolder, home.path());
    ::unlink(home.file(".config/user-dirs.dirs").c_str());
    EXPECT_EQ(programfoldersfor("/usr/bin").outputfolder, home.path());
}

TEST_F(ProgramFoldersForTest, UserDirsReadFromXdgConfigHome) {
    ASSERT_EQ(::mkdir(home.file("Docs").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(home.file("cfg").c_str(), 0755), 0);
    home.write("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    ::setenv("XDG_CONFIG_HOME", home.file("cfg").c_str(), 1);
    g_reload_user_special_dirs_cache();
    EXPECT_EQ(programfoldersfor("/opt/pellacot/bin"),
              (ProgramFolders{home.file("cfg/pellacot"), home.file("Docs"), false}));
}

TEST_F(ProgramFoldersForTest, PortableCopyKeepsEverythingBesideItself) {
    TempFolder portable;
    const ProgramFolders folders = programfoldersfor(portable.path());
    EXPECT_EQ(folders, (ProgramFolders{portable.path(), portable.path(), true}));
    EXPECT_EQ(pathkind(home.file(".config/pellacot")),
              PathKind::missing);  // nothing made in the configuration folder

    const Settings s = defaultsettings(folders.programfolder, folders.outputfolder);
    EXPECT_EQ(s.outputfolder, portable.path());
    EXPECT_EQ(s.filterfolder, portable.path());
}

}  // namespace
