#pragma once
// The extraction run: input checks, the output and temporary files, the
// scan, the decision for every address found and the closing report. It
// knows nothing of windows; the main window and the command line drive it
// through RunHost.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pellacot {

class Desktop;

// The exclude filter as the run reads it.
struct ExcludeFilter {
    bool itemson = false;
    std::vector<std::string> items;
    bool doubleson = true;
    bool longeron = true;
    std::string longertext = "35";
};

struct RunRequest {
    std::string mailboxpath;
    std::string outputpath;
    std::string separatorcode;
    bool header = true;
    std::string outputfolder;  // where the temporary file lives
    ExcludeFilter filter;
};

// Shared by the run and the window: Cancel sets `cancel`; the window reads
// `running` (Escape does not close it during a run).
struct RunFlags {
    bool running = false;
    bool cancel = false;
};

enum class History { outputselect, dbx, outputopen };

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
    virtual void found(const std::string& address) = 0;
    virtual void excluded(const std::string& entry) = 0;
    // Keeps the window alive during the scan; may run Cancel.
    virtual void pump() = 0;
    // The output path as the window shows it now (read again at the end).
    virtual std::string currentoutputpath() = 0;
};

// A host without a window: every report is dropped. Front ends and tools
// that show only part of a run override what they show.
class QuietRunHost : public RunHost {
public:
    void disableitems() override {}
    void enableitems() override {}
    void setbuttons(RunButtons) override {}
    void addhistory(History, const std::string&) override {}
    void setstatus(const std::string&) override {}
    void setprogressrange(std::int64_t) override {}
    void setprogress(std::int64_t) override {}
    void found(const std::string&) override {}
    void excluded(const std::string&) override {}
    void pump() override {}
    std::string currentoutputpath() override { return {}; }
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
};

inline constexpr const char* temporaryname = "autoremove.tmp";

class BlockReader;
enum class ScanEnd;

// The part of a run between its checks and its closing: the output and
// temporary files and the decision for every address. A run of the window
// scans one mailbox with it; the command line scans several into one output.
class Harvest {
public:
    Harvest(const RunRequest& request, std::string separator, std::int64_t longerlimit, RunHost& host);
    Harvest(const Harvest&) = delete;
    Harvest& operator=(const Harvest&) = delete;
    ~Harvest();

    // Creates the output file (with its header) and the temporary file,
    // showing the error box of the step that failed.
    bool createfiles();
    // Scans one open mailbox; progress is reported from `offset` on.
    ScanEnd scan(BlockReader& reader, std::int64_t filesize, std::int64_t offset);
    // Closes the output and temporary files after the last scan; false (after
    // its error box) when the output file could not be closed.
    bool closefiles();
    // Deletes the temporary file if it exists.
    void removetemporary();

    const std::string& temporarypath() const { return temporarypath_; }
    std::int64_t kept() const;

private:
    class Decisions;
    std::unique_ptr<Decisions> decisions_;
    std::string temporarypath_;
};

RunResult RunBClick(const RunRequest& request, RunHost& host);
// Sets the cancel flag, clears the running flag and unlocks the window at once.
void CancelBClick(RunHost& host);

// "1 hours, 2 minutes, 3 seconds, 456 ms"
std::string elapsedtext(std::int64_t milliseconds);

}  // namespace pellacot
