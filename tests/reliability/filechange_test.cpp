// Files changed under the program: an output file replaced, moved, deleted
// or made read-only between two appends; the run's temporary name taken by a
// link, a FIFO or an old file; a settings file holding a byte 0; a program
// started with its standard descriptors closed.

#include "common/descriptors.hpp"
#include "common/textfile.hpp"
#include "reliability.hpp"
#include "settings/profile.hpp"
#include "settings/settings.hpp"

#include <optional>

using namespace pellacot;
using namespace pellacot::testing;

namespace {

constexpr unsigned alarmseconds = 20;
const std::string header = "E-mail Address\r\n";

// ---------------------------------------------------------------------------
// A file held open for appends, changed at its path between two of them.

const std::string firsttwo = header + "one@example.org\r\ntwo@example.org\r\n";
const std::string lasttwo = "three@example.org\r\nfour@example.org\r\n";

struct Change {
    const char* name;
    Links links;
    // Changes what the path names, after the first two appends.
    void (*change)(const std::string& path, const std::string& dir);
    bool laterappends;                  // whether the two appends after the change succeed
    std::optional<std::string> atpath;  // what the path reads at the end; nothing: no regular file
    const char* other;                  // another file in the folder to look at, or nullptr
    std::string otherbytes;             // what it must hold
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

const Change changes[] = {
    // What an editor's save does: a new file renamed over the old one. The
    // later addresses go to the file the user now sees; the old file (kept
    // here by a second name) gets none of them.
    {"RenamedOver", Links::follow,
     [](const std::string& path, const std::string& dir) {
         writebytes(dir + "/new", "edited\r\n");
         ASSERT_EQ(::link(path.c_str(), (dir + "/oldfile").c_str()), 0);
         ASSERT_EQ(::rename((dir + "/new").c_str(), path.c_str()), 0);
     },
     true, "edited\r\n" + lasttwo, "oldfile", firsttwo},
    {"DeletedAndCreatedAgain", Links::follow,
     [](const std::string& path, const std::string&) {
         ASSERT_EQ(::unlink(path.c_str()), 0);
         writebytes(path, "");
     },
     true, lasttwo, nullptr, ""},
    {"Deleted", Links::follow,
     [](const std::string& path, const std::string&) { ASSERT_EQ(::unlink(path.c_str()), 0); }, false,
     std::nullopt, nullptr, ""},
    {"MovedAway", Links::follow,
     [](const std::string& path, const std::string& dir) {
         ASSERT_EQ(::rename(path.c_str(), (dir + "/moved").c_str()), 0);
     },
     false, std::nullopt, "moved", firsttwo},
    {"MadeReadOnly", Links::follow,
     [](const std::string& path, const std::string&) { ASSERT_EQ(::chmod(path.c_str(), 0444), 0); }, false,
     firsttwo, nullptr, ""},
    // A link put in its place leads a fresh open, and so these appends, to
    // its target...
    {"LinkPlanted", Links::follow,
     [](const std::string& path, const std::string& dir) {
         writebytes(dir + "/target", "target\r\n");
         ASSERT_EQ(::unlink(path.c_str()), 0);
         ASSERT_EQ(::symlink("target", path.c_str()), 0);
     },
     true, "target\r\n" + lasttwo, "target", "target\r\n" + lasttwo},
    // ...but not the appends to the run's own temporary file.
    {"LinkPlantedAtTheTemporary", Links::refuse,
     [](const std::string& path, const std::string& dir) {
         writebytes(dir + "/victim", "victim\r\n");
         ASSERT_EQ(::unlink(path.c_str()), 0);
         ASSERT_EQ(::symlink("victim", path.c_str()), 0);
     },
     false, "victim\r\n", "victim", "victim\r\n"},
    {"FifoPlanted", Links::follow,
     [](const std::string& path, const std::string&) {
         ASSERT_EQ(::unlink(path.c_str()), 0);
         ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
     },
     false, std::nullopt, nullptr, ""},
    {"FolderPlanted", Links::follow,
     [](const std::string& path, const std::string&) {
         ASSERT_EQ(::unlink(path.c_str()), 0);
         ASSERT_EQ(::mkdir(path.c_str(), 0777), 0);
     },
     false, std::nullopt, nullptr, ""},
};

class AppendAfterChange : public ::testing::TestWithParam<Change> {};

TEST_P(AppendAfterChange, NoByteGoesToAFileTheUserNoLongerSees) {
    const Change& c = GetParam();
    TempFolder dir;
    opentoall(dir.path());
    PELLACOT_EXPECT_CHILD([&] {
        ::alarm(alarmseconds);
        dropprivileges();  // so that a read-only file counts
        const std::string path = dir.file("out.txt");
        writebytes(path, header);
        FileAppender appender;
        ASSERT_TRUE(appender.open(path, c.links));
        ASSERT_TRUE(appender.append("one@example.org\r\n"));
        ASSERT_TRUE(appender.append("two@example.org\r\n"));
        ASSERT_EQ(readbytes(path), firsttwo);

        c.change(path, dir.path());
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_EQ(appender.append("three@example.org\r\n"), c.laterappends);
        EXPECT_EQ(appender.append("four@example.org\r\n"), c.laterappends);
        EXPECT_TRUE(appender.close());

        struct stat st {};
        const bool regular = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        EXPECT_EQ(regular, c.atpath.has_value()) << "a file was made at the path, or lost";
        if (regular && c.atpath) {
            EXPECT_TRUE(samebytes(filebytes(path), *c.atpath));
        }
        if (c.other != nullptr) {
            EXPECT_TRUE(samebytes(filebytes(dir.file(c.other)), c.otherbytes)) << c.other;
        }
        ::alarm(0);
    });
}

INSTANTIATE_TEST_SUITE_P(Reliability, AppendAfterChange, ::testing::ValuesIn(changes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The run's temporary file: made without following links, never taking over
// anything but a plain file left at its name.

struct Planted {
    const char* name;
    void (*plant)(const std::string& path, const std::string& dir);  // may be nullptr
    bool ok;
    bool made;
};

void PrintTo(const Planted& p, std::ostream* os) { *os << p.name; }

const Planted planted[] = {
    {"Nothing", nullptr, true, true},
    {"StaleFileOfACrash",
     [](const std::string& path, const std::string&) { writebytes(path, "old@x.y\r\n"); }, true, true},
    {"LinkToAFile",
     [](const std::string& path, const std::string& dir) {
         writebytes(dir + "/victim", "victim\r\n");
         ASSERT_EQ(::symlink("victim", path.c_str()), 0);
     },
     false, false},
    {"DanglingLink",
     [](const std::string& path, const std::string&) { ASSERT_EQ(::symlink("nowhere", path.c_str()), 0); },
     false, false},
    {"Fifo", [](const std::string& path, const std::string&) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); },
     false, false},
    {"Folder", [](const std::string& path, const std::string&) { ASSERT_EQ(::mkdir(path.c_str(), 0777), 0); },
     false, false},
    // A second name of another file: emptying it would empty that file.
    {"HardLinkToAFile",
     [](const std::string& path, const std::string& dir) {
         writebytes(dir + "/victim", "victim\r\n");
         ASSERT_EQ(::link((dir + "/victim").c_str(), path.c_str()), 0);
     },
     false, false},
};

class TemporaryName : public ::testing::TestWithParam<Planted> {};

TEST_P(TemporaryName, IsMadeOrTakenOverOnlyWhenItIsOurs) {
    const Planted& p = GetParam();
    TempFolder dir;
    PELLACOT_EXPECT_CHILD([&] {
        ::alarm(alarmseconds);
        const std::string path = dir.file("autoremove.tmp");
        if (p.plant != nullptr) p.plant(path, dir.path());
        if (::testing::Test::HasFatalFailure()) return;
        struct stat before {};
        const bool existed = ::lstat(path.c_str(), &before) == 0;

        FileAppender temporary;
        const TemporaryFile result = temporary.opentemporary(path);
        EXPECT_EQ(result.ok, p.ok);
        EXPECT_EQ(result.made, p.made);
        if (p.ok) {
            EXPECT_EQ(readbytes(path), "") << "an old file is emptied";
            ASSERT_TRUE(temporary.append("kept@x.y\r\n"));
            EXPECT_EQ(readbytes(path), "kept@x.y\r\n");
        } else {
            struct stat after {};
            EXPECT_FALSE(temporary.isopen());
            EXPECT_EQ(::lstat(path.c_str(), &after) == 0, existed);
            EXPECT_EQ(after.st_mode, before.st_mode) << "what was there was changed";
            if (exists(dir.file("victim"))) {
                EXPECT_EQ(filebytes(dir.file("victim")), "victim\r\n");
            }
            EXPECT_FALSE(exists(dir.file("nowhere"))) << "a link was followed";
        }
        EXPECT_TRUE(temporary.close());
        ::alarm(0);
    });
}

INSTANTIATE_TEST_SUITE_P(Reliability, TemporaryName, ::testing::ValuesIn(planted),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReliabilityTemporaryName, AMissingFolderIsRefusedAndNothingIsOurs) {
    TempFolder dir;
    const TemporaryFile result = createtemporaryfile(dir.file("missing/autoremove.tmp"));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.made);
}

// ---------------------------------------------------------------------------
// A byte 0 in a settings value: it ends the value when read, is never
// written, and no later close fails because of it.

TEST(ReliabilitySettingsNul, EndsTheValueAndEveryCloseStillWrites) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string bytes;
        std::string dbx;     // the DBX folder read
        std::string filter;  // the filter folder read
    } const cases[] = {
        {"in the middle", "[Locations]\r\nDbx=/mail\0/junk\r\nFilter=/f\r\n"s, "/mail", "/f"},
        {"first byte", "[Locations]\r\nDbx=\0/junk\r\nFilter=/f\r\n"s, "", "/f"},
        {"a whole line of them", "[Locations]\r\nDbx=/m\r\nFilter=\0\0\0\0\r\n"s, "/m", ""},
        {"in a line of the user's own", "[Locations]\r\nDbx=/m\r\nMine=a\0b\r\n"s, "/m", "/program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string ini = dir.write("pellacot.ini", c.bytes);
        Settings s = loadsettings(ini, "/program");
        EXPECT_EQ(s.dbxfolder, c.dbx);
        EXPECT_EQ(s.filterfolder, c.filter);
        for (int close = 0; close < 3; ++close) {
            const SaveSettingsResult result = savesettings(ini, s);
            EXPECT_TRUE(result.ok) << "close " << close << " failed at " << result.key;
        }
        EXPECT_EQ(loadsettings(ini, "/program"), s);
        // The program's own lines hold no byte 0; a line of the user's keeps its bytes.
        const std::string text = filebytes(ini);
        const bool own = text.find("Mine=a") != std::string::npos;
        EXPECT_EQ(text.find('\0') != std::string::npos, own) << ::testing::PrintToString(text);
        if (own) {
            EXPECT_NE(text.find("Mine=a\0b\r\n"s), std::string::npos);
        }
    }

    // A value handed over with a byte 0 is written up to it.
    TempFolder dir;
    const std::string ini = dir.file("pellacot.ini");
    Settings s = defaultsettings("/program");
    s.outputfolder = "/out\0/rest"s;
    ASSERT_TRUE(savesettings(ini, s).ok);
    EXPECT_EQ(loadsettings(ini, "/program").outputfolder, "/out");
}

// ---------------------------------------------------------------------------
// A program started with descriptors 0, 1 and 2 closed.

TEST(ReliabilityDescriptors, ClosedStandardDescriptorsAreTakenBeforeAnyFile) {
    TempFolder dir;
    PELLACOT_EXPECT_CHILD([&] {
        // The child's own output goes through a copy until the checks are done.
        const int saved = ::fcntl(1, F_DUPFD_CLOEXEC, 10);
        ASSERT_GE(saved, 10);
        std::fflush(stdout);
        std::fflush(stderr);
        ::close(0);
        ::close(1);
        ::close(2);

        const bool claimed = claimstandarddescriptors();
        const std::string path = dir.file("out.txt");
        writebytes(path, "");
        FileAppender output;
        const bool opened = output.open(path);
        // Anything the program prints now must not reach the file.
        std::fputs("noise on stdout\n", stdout);
        std::fflush(stdout);
        std::fputs("noise on stderr\n", stderr);
        [[maybe_unused]] const auto n = ::write(2, "raw noise\n", 10);
        const bool appended = output.append("kept@x.y\r\n");
        output.close();
        bool nullsopen = true;
        for (int fd = 0; fd <= 2; ++fd) {
            struct stat st {};
            nullsopen = nullsopen && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
        }

        ::dup2(saved, 1);
        ::dup2(saved, 2);
        EXPECT_TRUE(claimed);
        EXPECT_TRUE(nullsopen) << "0, 1 and 2 are /dev/null";
        EXPECT_TRUE(opened);
        EXPECT_TRUE(appended);
        EXPECT_EQ(filebytes(path), "kept@x.y\r\n");
    });
}

TEST(ReliabilityDescriptors, OpenDescriptorsAreLeftAsTheyAre) {
    struct stat before[3]{};
    for (int fd = 0; fd <= 2; ++fd) ASSERT_EQ(::fstat(fd, &before[fd]), 0);
    EXPECT_TRUE(claimstandarddescriptors());
    for (int fd = 0; fd <= 2; ++fd) {
        struct stat after {};
        ASSERT_EQ(::fstat(fd, &after), 0);
        EXPECT_EQ(after.st_ino, before[fd].st_ino) << fd;
        EXPECT_EQ(after.st_dev, before[fd].st_dev) << fd;
    }
}

}  // namespace
