#pragma once
// A run as the main window shows it: the harvest job underneath, and around
// it the window's own steps in their order: the output history, the question
// before an existing output file is replaced, locking the input side, the
// button states, the status texts, the closing question and the message boxes.
// No Qt here: TmainF implements RunHost, and the tests a recording one.

#include "engine/job.hpp"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace pellacot {

class Desktop;

// What the window's controls give a run.
struct RunRequest {
    std::string mailboxpath;
    std::string outputpath;
    std::string separatorcode;
    bool header = true;
    std::string outputfolder;  // where the temporary file lives
    ExcludeFilter filter;
    // Off, the run is the byte scan; on, the messages' address headers with names.
    bool contacts = false;
    bool bodies = false;
    // An address book whose people the run leaves out; empty for none.
    std::string knownbook;
    // Reading messages: only the people the owner corresponds with, and the
    // owner's addresses (none: found in the messages).
    bool people = false;
    std::vector<std::string> owner;
    // The user set the filter's length limit (else reading messages ignores it).
    bool lengthlimitgiven = false;
    // Threads that scan, as the command line takes them (a mailbox that
    // fits in one part of the parallel scan is read by one).
    unsigned threads = 1;
};

// The window's two flags: Cancel sets `cancel`; `running` keeps Escape from
// closing the window during a run. The run may work on a thread of its own
// while the window reads and sets them.
struct RunFlags {
    std::atomic<bool> running = false;
    std::atomic<bool> cancel = false;
};

enum class History { outputselect, dbx, outputopen };

// A kept address and, reading messages, the name the header gave it.
struct FoundEntry {
    std::string address;
    std::string name;
};

// Button states of the output page.
enum class RunButtons { ready, scanning, finished };

class RunHost {
public:
    virtual ~RunHost() = default;
    virtual Desktop& desktop() = 0;
    virtual RunFlags& flags() = 0;
    virtual void disableitems() = 0;
    virtual void enableitems() = 0;
    virtual void setbuttons(RunButtons state) = 0;
    virtual void addhistory(History which, const std::string& path) = 0;
    virtual void setstatus(const std::string& text) = 0;
    virtual void setprogressrange(std::int64_t maximum) = 0;
    virtual void setprogress(std::int64_t position) = 0;
    // A kept address and, reading messages, the name the header gave it.
    virtual void found(const std::string& address, const std::string& name) = 0;
    virtual void excluded(const std::string& entry) = 0;
    // Entries told one after another, handed over together (a window whose
    // run works on another thread takes them in batches); each list's
    // entries in the order found. The vectors may be taken.
    virtual void foundmany(std::vector<FoundEntry>& entries) {
        for (const FoundEntry& e : entries) found(e.address, e.name);
    }
    virtual void excludedmany(std::vector<std::string>& entries) {
        for (const std::string& e : entries) excluded(e);
    }
    // Keeps the window alive during the scan; may run Cancel.
    virtual void pump() = 0;
    // Whether the run is to stop: Cancel, or a window that goes away.
    virtual bool cancelrequested() { return flags().cancel; }
    // The output path as the window shows it now (read again at the end).
    virtual std::string currentoutputpath() = 0;
};

enum class RunOutcome {
    notstarted,  // an input check, a question or a failure before the scan
    complete,
    cancelled,
    failed,  // a failure during or after the scan
    fatal,   // a malformed separator code: the program is ending
};

struct RunResult {
    RunOutcome outcome = RunOutcome::notstarted;
    std::int64_t found = 0;
    std::int64_t elapsedms = 0;
    // Every kept address once with what is known of it, for File > Export.
    std::vector<Contact> contacts;
    // Reading messages: what the run decided beyond the addresses (the
    // owner, people mode's rules, the filter), a sentence each.
    std::vector<std::string> summary;
};

// The whole run behind the Run button.
RunResult runinwindow(const RunRequest& request, RunHost& host);
// The Cancel button: sets the cancel flag, clears the running flag and
// unlocks the window at once; the scan sees the flag at its next pump.
void cancelinwindow(RunHost& host);

}  // namespace pellacot
