#include "platform/process.hpp"

// clang-format off
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on
#include <atomic>
#include <memory>

namespace pellacot::platform {

namespace {

// Linux's numbers, so the exit status reads the same on both systems.
constexpr int sighup = 1;
constexpr int sigint = 2;
constexpr int sigterm = 15;

std::atomic<int> stopsignal{0};
// Set while no run is left to finish: a console being closed may go on.
HANDLE finished = nullptr;

BOOL WINAPI oncontrol(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            stopsignal = sigint;
            return TRUE;
        case CTRL_BREAK_EVENT:
            stopsignal = sigterm;
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            stopsignal = sighup;
            // Returning ends the process: the run gets the few seconds the
            // system allows to end its output on a whole entry.
            if (finished != nullptr) WaitForSingleObject(finished, 4500);
            return TRUE;
        default:
            return FALSE;
    }
}

std::string narrow(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();  // the terminating 0
    return out;
}

}  // namespace

std::vector<std::string> commandarguments(int argc, char** argv) {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(CommandLineToArgvW(GetCommandLineW(), &count),
                                                             &LocalFree);
    std::vector<std::string> args;
    if (!wide) {
        for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
        return args;
    }
    for (int i = 1; i < count; ++i) args.push_back(narrow(wide.get()[i]));
    return args;
}

std::string homefolder() {
    if (const wchar_t* home = _wgetenv(L"USERPROFILE"); home != nullptr && *home != L'\0')
        return narrow(home);
    return "C:\\";
}

namespace {

// A known folder's path, or nothing when this system has no such folder.
std::string knownfolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path) == S_OK && path != nullptr)
        folder = narrow(path);
    CoTaskMemFree(path);
    return folder;
}

}  // namespace

std::string applicationdatafolder() { return knownfolder(FOLDERID_RoamingAppData); }

std::vector<std::string> installedprogramfolders() {
    std::vector<std::string> folders;
    for (const KNOWNFOLDERID& id :
         {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86, FOLDERID_UserProgramFiles})
        if (std::string folder = knownfolder(id); !folder.empty()) folders.push_back(std::move(folder));
    return folders;
}

void utf8console() { SetConsoleOutputCP(CP_UTF8); }

StopRequests::StopRequests() {
    stopsignal = 0;
    finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(oncontrol, TRUE);
}

StopRequests::~StopRequests() {
    SetConsoleCtrlHandler(oncontrol, FALSE);
    if (finished != nullptr) SetEvent(finished);
}

int StopRequests::received() { return stopsignal; }

int StopRequests::interrupt() { return sigint; }

// Windows threads do not inherit it: only the calling thread is lowered.
bool lowerthreadpriority() {
    return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL) != 0;
}

}  // namespace pellacot::platform
