#pragma once
// What the tests do to the file system beyond plain files and folders:
// links, FIFOs, permission bits, devices. Each says whether the system can
// do it at all; a test that needs what this system lacks is skipped with the
// reason (Windows has no FIFOs at paths, no POSIX permission bits, and lets
// a program make symbolic links only with a privilege).

#include <cstdint>
#include <optional>
#include <string>

namespace pellacot::testing {

// Empty when the system has them; else why a test that needs them is skipped.
std::string nosymlinks();
std::string nofifos();
std::string nopermissionbits();

bool makesymlink(const std::string& target, const std::string& path);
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

}  // namespace pellacot::testing
