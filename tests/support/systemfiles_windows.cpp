#include "support/systemfiles.hpp"

#include <io.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <windows.h>

namespace pellacot::testing {

namespace {

std::wstring wide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

}  // namespace

std::string nosymlinks() {
    return "Windows lets a program make symbolic links only with a privilege tests do not have";
}
std::string nofifos() { return "Windows has no FIFOs in its folders"; }
std::string nopermissionbits() { return "Windows has no POSIX permission bits, only a read-only flag"; }
std::string nodevices() { return "Windows has no devices at paths but the null device"; }
std::string noforkorsignals() { return "Windows has no fork() and no signals sent by kill()"; }

bool makesymlink(const std::string& target, const std::string& path) {
    std::wstring to = wide(target);
    for (wchar_t& c : to)
        if (c == L'/') c = L'\\';
    return CreateSymbolicLinkW(wide(path).c_str(), to.c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
}

bool makehardlink(const std::string& target, const std::string& path) {
    return CreateHardLinkW(wide(path).c_str(), wide(target).c_str(), nullptr) != 0;
}

bool makefifo(const std::string&) { return false; }

bool setpermissions(const std::string& path, std::uint32_t mode) {
    return _wchmod(wide(path).c_str(), (mode & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD) == 0;
}

std::uint32_t permissionsof(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    return (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
}

std::uint32_t setumask(std::uint32_t) { return 0; }

bool privileged() { return false; }

std::optional<std::string> zerodevice() { return std::nullopt; }
std::optional<std::string> fulldevice() { return std::nullopt; }
std::string nulldevice() { return "NUL"; }

bool closeonexec(int fd) {
    DWORD flags = 0;
    return GetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &flags) &&
           (flags & HANDLE_FLAG_INHERIT) == 0;
}

bool nonblocking(int) { return false; }

bool renamesoveropenfiles() { return false; }

std::string notafoldertext() { return "No such file or directory"; }

std::string maildirinfo(std::string_view flags) { return "!" + std::string(flags); }

void setenvironment(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }
// An empty value removes the variable on Windows.
void unsetenvironment(const char* name) { _putenv_s(name, ""); }

int catchtestsignal(void (*)(int)) { return 0; }
void releasetestsignal() {}

// The address-book programs the exports are checked with (khard, abook,
// mutt) are Linux programs: a Windows build finds none of them, and the
// tests that need one say so and are skipped.
std::optional<std::string> findprogram(const std::string&) { return std::nullopt; }

ProgramRun runprogram(const std::vector<std::string>&, const std::vector<std::string>&) { return {}; }

}  // namespace pellacot::testing
