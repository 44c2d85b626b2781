#pragma once
// The harvest job: every front end's run. It checks a request, opens the
// mailboxes, scans them, decides on every address found (length limit,
// specific items, doubles) and writes what it keeps. It shows nothing
// itself: it tells what happens through HarvestEvents and hands failures
// back as values carrying their message, and the front end decides how to
// show them (a message box, a line on stderr).

#include "common/contact.hpp"
#include "filter/filterfile.hpp"
#include "output/exportformat.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellacot {

// The temporary file a window run keeps beside its output.
inline constexpr const char* temporaryname = "autoremove.tmp";
// With standardstreams, the mailbox "-" is standard input and the output "-"
// standard output.
inline constexpr std::string_view standardstream = "-";

// What each kept address becomes in the output.
enum class OutputFormat {
    txt,       // the optional header line, then every address followed by the separator
    nul,       // every address followed by a NUL byte, no header
    exported,  // an address-book file in exportformat, each address once
};

// How addresses are found: the bytes between '<' and '>' in any file, or the
// address headers of the messages (with the names written there) in the mail
// containers contacts mode reads.
enum class HarvestMode { bytes, contacts };

struct HarvestRequest {
    // Mailbox files (and, for contacts, Maildir folders and folders of
    // message files), scanned in this order into one output.
    std::vector<std::string> mailboxes;
    HarvestMode mode = HarvestMode::bytes;
    // Contacts mode: also the addresses written in the message texts.
    bool bodies = false;
    std::string outputpath;
    std::string separatorcode = "13&10";
    bool header = true;
    OutputFormat format = OutputFormat::txt;
    ExportFormat exportformat = ExportFormat::lines;
    bool standardstreams = false;
    // Keep the found contacts for the result (a window exports them later).
    bool collectcontacts = false;
    ExcludeFilter filter;
    // Where the temporary file autoremove.tmp lives during the run, holding
    // the kept addresses; empty for none (the doubles are judged in memory
    // either way).
    std::string temporaryfolder;
    // Also write every excluded entry to this file, one a line.
    std::optional<std::string> excludedpath;
    // Files the run reads besides the mailboxes (a filter file): never written.
    std::vector<std::string> protectedpaths;
    // Whether an existing output or excluded file may be replaced. Without
    // it an existing file refuses the run; a window asks first and then sets it.
    bool overwrite = false;
    // Each kept address on disk before the next is looked at (a window, which
    // may be watched or killed at any time), or written in large blocks and
    // flushed when the run ends however it ends (a command line, like grep).
    bool writeeachaddress = true;
    // Threads that scan the mailboxes: more than one splits the files into
    // parts scanned side by side, with the very output one thread gives.
    // Standard input is always read by one.
    unsigned threads = 1;
};

// How a front end should present a failure: a fault in what the user gave
// (a plain message), or a file step that failed (an error).
enum class ErrorKind { input, failure };

struct HarvestError {
    ErrorKind kind = ErrorKind::failure;
    std::string message;
    // The mailbox concerned, when the message itself does not name it.
    std::string mailbox;
};

enum class HarvestOutcome {
    refused,     // a check or a failure before the scan began
    complete,    // every mailbox read to its end
    cancelled,   // stopped by the front end
    failed,      // a failure during the scan or at its end
    readergone,  // standard output was closed by its reader (a pipe into head): not a failure
};

struct HarvestResult {
    HarvestOutcome outcome = HarvestOutcome::refused;
    std::int64_t kept = 0;
    std::optional<HarvestError> error;  // the first failure, also told through failed()
    // Every kept address once, in the order first kept (collectcontacts or an
    // export): in contacts mode with its name, messages and dates; from the
    // byte scan with how often it was found.
    std::vector<Contact> contacts;
    // Contacts mode: the messages read, those read only in part (a damaged
    // .dbx chain or index), address fields and message parts left unread
    // (too deeply nested).
    std::int64_t messages = 0;
    std::int64_t damaged = 0;
    std::int64_t unreadfields = 0;
    // Cancelled while an address-book file was written whole at the end:
    // the output file was left as it was before the run, or not made.
    bool exportstopped = false;
    std::int64_t unreadparts = 0;
    // Contacts mode: addressees left out for want of an address to write
    // (an Outlook archive knew them only by an Exchange name).
    std::int64_t unresolved = 0;
};

// What the job tells its front end, in this order: started, mailboxopened
// (each mailbox, before the output is touched), scanning, then mailboxstarted,
// found, excluded, progress and pump during the scan, scanended, closing. A
// failure is told through failed the moment it happens, before anything is
// closed; after a failure before the scan the job goes straight to closing.
class HarvestEvents {
public:
    virtual ~HarvestEvents() = default;
    // The checks passed; nothing has been opened yet.
    virtual void started() {}
    // A mailbox was opened and checked.
    virtual void mailboxopened(const std::string& path, std::int64_t size) {
        (void)path;
        (void)size;
    }
    // The output files exist; the scan of `total` bytes begins (-1 when
    // standard input is a pipe, whose size nobody knows).
    virtual void scanning(std::int64_t total) { (void)total; }
    virtual void mailboxstarted(std::size_t index, const std::string& path) {
        (void)index;
        (void)path;
    }
    // A kept address (lower-cased), after it was written, with the display
    // name the message gave it there (contacts mode; else empty).
    virtual void found(const std::string& address, const std::string& name) {
        (void)address;
        (void)name;
    }
    // An excluded address as the filter lists it (a double is not listed).
    virtual void excluded(const std::string& entry) { (void)entry; }
    // Bytes of all mailboxes read so far.
    virtual void progress(std::int64_t position) { (void)position; }
    // Called once per block and before every token: a window keeps itself
    // alive here. cancelled is polled right after.
    virtual void pump() {}
    virtual bool cancelled() { return false; }
    virtual void failed(const HarvestError& error) { (void)error; }
    // Something the run went on after: a file of a message folder that could
    // not be read, say.
    virtual void warning(const std::string& text) { (void)text; }
    // The scan ended, complete or cancelled (not after a failure); the files
    // are still open.
    virtual void scanended(HarvestOutcome outcome, std::int64_t kept) {
        (void)outcome;
        (void)kept;
    }
    // The run is about to close its files; after started, always.
    virtual void closing() {}
};

// Every refusal of a run, before anything is opened or written: a missing
// mailbox or output, the output, excluded or temporary file being a mailbox,
// a protected file or each other (by device and inode where they exist, so
// links and other spellings are caught), one of them lying anywhere in a
// folder mailbox (by the device and inode of the folders it would be written
// in) or being a message file it reads, an output or excluded file that is
// no regular file (the null device aside: it takes every byte and holds
// none), an existing one without `overwrite`, "-" for a standard stream that
// was closed when the program started, a malformed separator code or length
// limit. Nothing when the request may run.
std::optional<HarvestError> checkrequest(const HarvestRequest& request);

// Runs the whole job: checkrequest, then for the mailboxes open and check,
// create the output (and temporary and excluded) files, scan each in turn,
// close. The cancel test is events.cancelled(), polled during the scan and
// while an address-book file is written at its end. Any failed write of the
// output ends the run as failed with the output file's message; an
// address-book file takes the output's name only once it is whole.
HarvestResult runharvest(const HarvestRequest& request, HarvestEvents& events);

// The temporary file's path for a request: temporaryfolder + "/autoremove.tmp".
std::string temporarypathof(const HarvestRequest& request);

// The files a list of mailbox arguments stands for: a file as it is, a folder
// as the files directly in it whose names end in ".dbx" (any letter case), in
// name order. An error when an argument names nothing usable.
std::optional<std::vector<std::string>> expandmailboxes(const std::vector<std::string>& args,
                                                        HarvestError& error);

// Writes the contacts to an address-book file at path (a whole new file that
// replaces any old one only once it is complete). Refused, writing nothing,
// when path names one of readfiles (the mailboxes), lies in one that is a
// folder or is one of its messages, or is no regular file.
std::optional<HarvestError> exportcontactsto(const std::string& path, ExportFormat format,
                                             const std::vector<Contact>& contacts,
                                             const std::vector<std::string>& readfiles);

// "1 hours, 2 minutes, 3 seconds, 456 ms"
std::string elapsedtext(std::int64_t milliseconds);

}  // namespace pellacot
