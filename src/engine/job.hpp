#pragma once
// The harvest job: every front end's run. It checks a request, opens the
// mailboxes, scans them, decides on every address found (length limit,
// specific items, doubles) and writes what it keeps. It shows nothing
// itself: it tells what happens through HarvestEvents, failures included as
// values carrying their message, and the front end decides how to show them
// (a message box, a line on stderr). The checks a run passes first, and the
// other file steps the front ends share with it, are in engine/checks.hpp.

#include "common/contact.hpp"
#include "engine/contactorder.hpp"
#include "filter/filterfile.hpp"
#include "mail/people.hpp"
#include "output/exportformat.hpp"
#include "output/vdirwriter.hpp"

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
    // The user's address books (vCard files and folders, CSV exports, mutt
    // aliases, abook files, address lists): every address they hold is left
    // out of the run, listed once among the excluded. Never written; a vCard
    // folder written as the output may be one of them (it only gets cards
    // of new people).
    std::vector<std::string> knownbooks;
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

    // Contacts mode: only the people the archive's owner corresponds with
    // (the rules of mail/people.hpp), most messages first unless an order
    // is given.
    bool people = false;
    // The owner's addresses as the user gives them; none: found in the
    // messages (Correspondence::findowner).
    std::vector<std::string> owner;
    // Contacts mode: the order of the output (none: as first found, people
    // most messages first) and the contacts it holds. Either makes the run
    // write its output once all messages are read, as people mode does.
    std::optional<ContactOrder> order;
    ContactLimits limits;
    // Whether the user set the filter's length limit (a filter file, an
    // explicit limit). The default filter's limit guards the byte scan
    // against junk tokens; contacts mode reads real addresses, of any
    // length, and applies it only when the user set it.
    bool lengthlimitgiven = false;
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
    // Addresses left out because a known book holds them, each once, and
    // the addresses the known books hold.
    std::int64_t known = 0;
    std::int64_t knownbookaddresses = 0;
    // A vCard folder output: what became of each card.
    VdirCounts cards;
    // Cancelled while an address-book file was written whole at the end:
    // the output file was left as it was before the run, or not made.
    bool exportstopped = false;
    std::int64_t unreadparts = 0;
    // Files of a mail folder passed over as no mail file.
    std::int64_t skippedfiles = 0;
    // Entries the filter left out, by its rule: the length limit and the
    // specific items (each address once when the output is written at the
    // end, else each time it was found).
    std::int64_t excludedlonger = 0;
    std::int64_t excludeditems = 0;
    // Contacts mode, with the contacts collected (an export, a window, an
    // order or people mode): the owner's addresses and how they were found.
    std::optional<mail::Owner> owner;
    // People mode: how many addresses each rule kept or left out.
    std::optional<mail::PeopleCounts> people;
    // Contacts mode: addressees left out for want of an address to write
    // (an Outlook archive knew them only by an Exchange name).
    std::int64_t unresolved = 0;
};

// What the job tells its front end, in this order: started; mailboxopened
// for each mailbox, before the output is touched; scanning; during the scan
// mailboxstarted, found, excluded, warning, progress and pump; scanended;
// closing. Each failure is told through failed the moment it happens, before
// anything is closed, and nowhere else: the result carries the outcome, not
// the message. After a failure before the scan the job goes straight to
// closing.
//
// Each event does nothing unless a front end wants it. Texts handed over are
// valid only during the call: the job hands out its own buffers, so that a
// kept address costs no copy unless a front end makes one.
class HarvestEvents {
public:
    virtual ~HarvestEvents() = default;
    // The checks passed; nothing has been opened yet.
    virtual void started() {}
    // A mailbox (path) was opened and measured: its size in bytes.
    virtual void mailboxopened(std::string_view /*path*/, std::int64_t /*size*/) {}
    // The output files exist; the scan of `total` bytes begins (-1 when
    // standard input is a pipe, whose size nobody knows).
    virtual void scanning(std::int64_t /*total*/) {}
    // The mailbox with this index in the request, and its path, is scanned now.
    virtual void mailboxstarted(std::size_t /*index*/, std::string_view /*path*/) {}
    // A kept address (lower-cased), after it was written, with the display
    // name the message gave it there (contacts mode; else empty).
    virtual void found(std::string_view /*address*/, std::string_view /*name*/) {}
    // An excluded address as the filter lists it (a double is not listed).
    virtual void excluded(std::string_view /*entry*/) {}
    // Something the run went on after: a file of a message folder that could
    // not be read, say.
    virtual void warning(std::string_view /*text*/) {}
    // Bytes of all mailboxes read so far.
    virtual void progress(std::int64_t /*position*/) {}
    // Called once per block and before every token: a window keeps itself
    // alive here. cancelled is polled right after, and whenever the job
    // needs to know (a pipe that sends nothing, the end of the scan).
    virtual void pump() {}
    virtual bool cancelled() { return false; }
    // The run ends for this: a refusal, or a file step that failed.
    virtual void failed(const HarvestError& /*error*/) {}
    // The scan ended, complete or cancelled (not after a failure): result
    // holds the outcome and the counts. The output, temporary and excluded
    // files are closed and complete; the last mailbox is still open.
    virtual void scanended(const HarvestResult& /*result*/) {}
    // The run is about to close the mailbox and remove its temporary file;
    // after started, always.
    virtual void closing() {}
};

// Runs the whole job: checkrequest, then for the mailboxes open and check,
// create the output (and temporary and excluded) files, scan each in turn,
// close. The cancel test is events.cancelled(), polled during the scan and
// while an address-book file is written at its end. Any failed write of the
// output ends the run as failed with the output file's message; an
// address-book file takes the output's name only once it is whole.
HarvestResult runharvest(const HarvestRequest& request, HarvestEvents& events);

// "1 hours, 2 minutes, 3 seconds, 456 ms"
std::string elapsedtext(std::int64_t milliseconds);

}  // namespace pellacot
