#pragma once
// What the tests do to the file system beyond plain files and folders:
// links, FIFOs, permission bits, devices. Each says whether the system can
// do it at all; a test that needs what this system lacks is skipped with the
// reason (Windows has no FIFOs at paths, no POSIX permission bits, and lets
// a program make symbolic links only with a privilege).

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellacot::testing {

// Empty when the system has them; else why a test that needs them is skipped.
std::string nosymlinks();
std::string nofifos();
std::string nopermissionbits();
// Devices at paths besides the null device (/dev/zero, /dev/full).
std::string nodevices();
// Processes started by fork() and stopped by kill() with a signal number.
std::string noforkorsignals();

bool makesymlink(const std::string& target, const std::string& path);
bool makehardlink(const std::string& target, const std::string& path);
bool makefifo(const std::string& path);
bool setpermissions(const std::string& path, std::uint32_t mode);
// The permission bits (07777) of the file at path, links followed.
std::uint32_t permissionsof(const std::string& path);
// Sets the process's umask and gives the one before; nothing on Windows.
std::uint32_t setumask(std::uint32_t mask);

// Root (or an administrator) reads and writes whatever the permission bits say.
bool privileged();

// A device that reads endless zero bytes, one whose writes fail with "disk
// full", and the null device; nothing where the system has no such path.
std::optional<std::string> zerodevice();
std::optional<std::string> fulldevice();
std::string nulldevice();

// Whether a descriptor is closed on exec (not inherited), and whether it
// is non-blocking.
bool closeonexec(int fd);
bool nonblocking(int fd);

// Whether a file can always take the name of another that someone holds
// open (Linux: always; Windows: only with the POSIX rename semantics of
// Windows 10, which wine lacks).
bool renamesoveropenfiles();

// The message the system gives for a path whose folder part is a file.
std::string notafoldertext();

// The info part of a Maildir message's name ("2,S": seen) with the
// separator the system allows: ':' on Linux, '!' on Windows, where ':' is
// no part of a file name.
std::string maildirinfo(std::string_view flags);

// Sets or removes an environment variable of this process.
void setenvironment(const char* name, const std::string& value);
void unsetenvironment(const char* name);

// Has handler called when this process gets the signal a test's child
// process sends it (SIGUSR1), until releasetestsignal(); gives the signal's
// number, 0 where the system has no such signal.
int catchtestsignal(void (*handler)(int));
void releasetestsignal();

// The full path of a program found on PATH, or nothing.
std::optional<std::string> findprogram(const std::string& name);

struct ProgramRun {
    int status = -1;     // exit status, -1 when it did not exit normally
    std::string output;  // standard output
};

// Runs a program without a shell, with the environment assignments added,
// standard input empty and standard output captured; standard error goes to
// the test's own so a failing program explains itself in the test log.
ProgramRun runprogram(const std::vector<std::string>& args, const std::vector<std::string>& environment = {});

// A case of a table that needs what this system lacks is left out with
// its reason in the test's output (the rest of the table still runs).
inline bool skippedcase(std::string_view name, const std::string& why) {
    if (why.empty()) return false;
    std::cout << "[ SKIPPED  ] case \"" << name << "\": " << why << '\n';
    return true;
}

}  // namespace pellacot::testing
