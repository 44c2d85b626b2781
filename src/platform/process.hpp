#pragma once
// The process's side of the system: its arguments, its console, and the
// requests to stop it (signals on Linux, console control events on Windows).

#include <string>
#include <vector>

namespace pellacot::platform {

// The command line's arguments after the program's name, as UTF-8 (on
// Windows read from the wide command line, not the code page's argv).
std::vector<std::string> commandarguments(int argc, char** argv);

// The user's home folder: $HOME, else the password database's (on Windows
// %USERPROFILE%).
std::string homefolder();

// The folder where the system keeps each program's settings for this user,
// when the system names one: on Windows the roaming application data
// (%APPDATA%), which follows the user to other machines of a domain. Empty
// on Linux, where the configuration folder follows $XDG_CONFIG_HOME.
std::string applicationdatafolder();

// The folders the system installs programs into, beyond the ones every
// system of the kind has (/usr, /opt and ~/.local on Linux): on Windows the
// Program Files folders (64- and 32-bit) and the per-user
// %LOCALAPPDATA%\Programs. A program below one never writes beside itself.
std::vector<std::string> installedprogramfolders();

// Text written to a console shows as UTF-8 (Windows' console otherwise reads
// bytes in its own code page); nothing to do on Linux.
void utf8console();

// Lowers the calling thread's scheduling priority by a step or two below
// the process's, so that a thread which must answer at once (a window's)
// gets a core before it when all are busy. On Linux the threads it starts
// afterwards inherit the lower priority. False when the system refused.
bool lowerthreadpriority();

// While one lives, the requests to stop (SIGINT, SIGTERM and SIGHUP on
// Linux; Ctrl+C, Ctrl+Break and closing the console on Windows, told as
// those three) are recorded instead of ending the process, and a reader that
// goes away shows as EPIPE on a write instead of killing it. Closing the
// console on Windows ends the process a few seconds after the request in any
// case: the request waits until this guard goes, so the run can end its
// output first.
class StopRequests {
public:
    StopRequests();
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    // The number of the signal that asked to stop (as Linux numbers them),
    // 0 while none has.
    static int received();
    // SIGINT's number, for a run stopped without a signal.
    static int interrupt();
};

}  // namespace pellacot::platform
