// Every write path meets something at its path that is no regular file: a
// FIFO (with and without a reader), a device, a folder, a socket. Each write
// is refused at once with its own failure, leaves the thing as it was, and
// never waits: every case runs in a child that an alarm ends, so a write that
// blocks fails the test instead of hanging it.

#include "common/textfile.hpp"
#include "filter/filterfile.hpp"
#include "reliability.hpp"
#include "settings/settings.hpp"
#include "support/scripteddesktop.hpp"
#include "ui/historylist.hpp"

#include <sys/socket.h>
#include <sys/un.h>

using namespace pellacot;
using namespace pellacot::testing;

namespace {

constexpr unsigned alarmseconds = 20;
const std::vector<std::string> refused = {"refused"};

std::vector<std::string> outcome(bool written) { return written ? std::vector<std::string>{} : refused; }

struct WritePath {
    const char* name;
    std::string file;  // its name in the folder
    // Tries the write; gives the failure texts shown ("refused" for a plain
    // function that returned a failure).
    std::vector<std::string> (*write)(const std::string& folder, const std::string& path);
    // What a refused write shows for the path.
    std::vector<std::string> (*expected)(const std::string& path);
};

void PrintTo(const WritePath& w, std::ostream* os) { *os << w.name; }

std::vector<std::string> plainrefusal(const std::string&) { return refused; }

const WritePath writepaths[] = {
    {"Settings", "pellacot.ini",
     [](const std::string& folder, const std::string& path) {
         const SaveSettingsResult result = savesettings(path, defaultsettings(folder));
         return result ? std::vector<std::string>{} : std::vector<std::string>{result.message()};
     },
     [](const std::string& path) { return std::vector<std::string>{"Unable to write to " + path}; }},
    {"Filter", "MyFilter.flt",
     [](const std::string&, const std::string& path) {
         return outcome(writefilterfile(path, ExcludeFilter{}));
     },
     plainrefusal},
    {"History", "files.his",
     [](const std::string& folder, const std::string&) {
         ScriptedDesktop desktop;
         HistoryList history(desktop);
         history.loadhistory(folder);
         history.additem("/mail/inbox.dbx");
         return desktop.texts();
     },
     [](const std::string& path) {
         return std::vector<std::string>{"Cannot open file " + path, "Cannot create file " + path};
     }},
    {"Limit", "max.his",
     [](const std::string& folder, const std::string&) {
         ScriptedDesktop desktop;
         desktop.inputs.push_back("7");
         HistoryList history(desktop);
         history.loadhistory(folder);
         history.setmaxhistdialog();
         return desktop.texts();
     },
     [](const std::string& path) {
         return std::vector<std::string>{"Cannot open file " + path,
                                         "Unable to save max history file " + path + "!!"};
     }},
    {"WholeFile", "out.txt",
     [](const std::string&, const std::string& path) {
         return outcome(writewholefile(path, "E-mail Address\r\n"));
     },
     plainrefusal},
    {"Append", "out.txt",
     [](const std::string&, const std::string& path) { return outcome(appendtofile(path, "a@b.c\r\n")); },
     plainrefusal},
    {"Appender", "out.txt",
     [](const std::string&, const std::string& path) {
         FileAppender appender;
         return outcome(appender.open(path) && appender.append("a@b.c\r\n"));
     },
     plainrefusal},
    {"Replace", "pellacot.ini",
     [](const std::string&, const std::string& path) { return outcome(replacefile(path, "[A]\r\n")); },
     plainrefusal},
    {"Replacement", "contacts.vcf",
     [](const std::string&, const std::string& path) {
         FileReplacement file;
         return outcome(file.begin(path) && file.append("BEGIN:VCARD\r\n") && file.commit());
     },
     plainrefusal},
    {"Temporary", "autoremove.tmp",
     [](const std::string&, const std::string& path) {
         const TemporaryFile temporary = createtemporaryfile(path);
         EXPECT_FALSE(temporary.made) << "a refused temporary file is not the run's to delete";
         return outcome(temporary.ok);
     },
     plainrefusal},
};

enum class Target { fifo, fifowithreader, device, folder, socket };

const char* nameof(Target t) {
    switch (t) {
        case Target::fifo:
            return "Fifo";
        case Target::fifowithreader:
            return "FifoWithReader";
        case Target::device:
            return "Device";
        case Target::folder:
            return "Folder";
        case Target::socket:
            return "Socket";
    }
    return "";
}

void PrintTo(Target t, std::ostream* os) { *os << nameof(t); }

// Puts the thing at path; gives the reading end of a FIFO with a reader, -1 otherwise.
int place(Target target, const std::string& path) {
    switch (target) {
        case Target::fifo:
        case Target::fifowithreader:
            EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0);
            return target == Target::fifo ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        case Target::device:
            // Through a link, as the path the user named would be: /dev/null
            // takes every byte and keeps none.
            EXPECT_EQ(::symlink("/dev/null", path.c_str()), 0);
            return -1;
        case Target::folder:
            EXPECT_EQ(::mkdir(path.c_str(), 0777), 0);
            return -1;
        case Target::socket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            EXPECT_LT(path.size(), sizeof address.sun_path);
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            return -1;
        }
    }
    return -1;
}

// Whether the thing at path is still what was put there.
bool stillthere(Target target, const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    switch (target) {
        case Target::fifo:
        case Target::fifowithreader:
            return S_ISFIFO(st.st_mode);
        case Target::device:
            return S_ISLNK(st.st_mode);
        case Target::folder:
            return S_ISDIR(st.st_mode);
        case Target::socket:
            return S_ISSOCK(st.st_mode);
    }
    return false;
}

class WriteTarget : public ::testing::TestWithParam<std::tuple<WritePath, Target>> {};

TEST_P(WriteTarget, IsRefusedAtOnceAndLeftAlone) {
    const WritePath& w = std::get<0>(GetParam());
    const Target target = std::get<1>(GetParam());
    TempFolder dir;
    PELLACOT_EXPECT_CHILD([&] {
        ::alarm(alarmseconds);  // a write that waits ends the child with SIGALRM
        const std::string path = dir.file(w.file);
        const int reader = place(target, path);
        if (target == Target::fifowithreader) {
            ASSERT_GE(reader, 0);
        }

        EXPECT_EQ(w.write(dir.path(), path), w.expected(path));

        EXPECT_TRUE(stillthere(target, path));
        if (reader >= 0) {
            char byte;
            // Nothing to read (EAGAIN), or the end a writer that opened and
            // closed again leaves: either way no byte went in.
            EXPECT_LE(::read(reader, &byte, 1), 0) << "bytes went into the FIFO";
        }
        ::alarm(0);
    });
}

INSTANTIATE_TEST_SUITE_P(Reliability, WriteTarget,
                         ::testing::Combine(::testing::ValuesIn(writepaths),
                                            ::testing::Values(Target::fifo, Target::fifowithreader,
                                                              Target::device, Target::folder,
                                                              Target::socket)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    nameof(std::get<1>(info.param));
                         });

}  // namespace
