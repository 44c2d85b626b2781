#include "engine/job.hpp"

#include "common/paths.hpp"
#include "common/strings.hpp"
#include "common/textfile.hpp"
#include "engine/addressset.hpp"
#include "engine/entryfile.hpp"
#include "engine/mailboxfile.hpp"
#include "engine/messagescan.hpp"
#include "engine/parallelscan.hpp"
#include "engine/scanner.hpp"
#include "mail/contacttable.hpp"
#include "mail/messagereader.hpp"
#include "mail/source.hpp"
#include "output/exportwriter.hpp"
#include "output/outputfile.hpp"
#include "output/separator.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

namespace pellacot {

namespace {

class Job : public ScanSink {
public:
    Job(const HarvestRequest& request, HarvestEvents& events)
        : request_(request),
          events_(events),
          temporarypath_(temporarypathof(request)),
          spreadsheet_(request.format == OutputFormat::txt && opensinspreadsheet(request.outputpath)) {}

    HarvestResult run();

    // ScanSink
    void pump() override { events_.pump(); }
    bool cancelled() const override { return events_.cancelled(); }
    void progress(std::int64_t position) override { events_.progress(offset_ + position); }
    bool address(std::string_view token, std::string_view lower) override { return decide(token, lower, {}); }

private:
    bool fail(HarvestError error) {
        events_.failed(error);
        if (!result_.error) result_.error = std::move(error);
        return false;
    }
    bool failinput(std::string message, const std::string& mailbox) {
        return fail({ErrorKind::input, std::move(message), mailbox});
    }
    bool failfile(std::string message, const std::string& mailbox = {}) {
        return fail({ErrorKind::failure, std::move(message), mailbox});
    }
    bool isstandardstream(const std::string& path) const {
        return request_.standardstreams && path == standardstream;
    }
    bool decide(std::string_view written, std::string_view lower, std::string_view name);
    bool checkmailboxes();
    bool openmessages(const std::string& path);
    std::string scanall();
    std::string scanmessages();
    bool goon(ScanEnd end, const std::string& mailboxpath);
    bool createfiles();
    bool exclude(std::string entry) {
        events_.excluded(entry);
        if (!excludedfile_.isopen()) return true;
        entry.append(crlf);
        if (excludedfile_.append(entry)) return true;
        return failfile("Unable to write to " + *request_.excludedpath);
    }
    bool closeoutputs();
    // An address-book file written whole once the scan is over (every export
    // format but lines, which are written as they come).
    bool wholeexport() const {
        return request_.format == OutputFormat::exported && request_.exportformat != ExportFormat::lines;
    }
    bool writeexport();
    bool exportwritefailed();
    void removetemporary();

    const HarvestRequest& request_;
    HarvestEvents& events_;
    HarvestResult result_;
    std::string separator_;
    std::int64_t longerlimit_ = 0;
    std::string temporarypath_;
    bool temporarycreated_ = false;
    std::vector<std::int64_t> sizes_;
    MailboxFile mailbox_;  // the one being read
    std::int64_t offset_ = 0;
    AddressSet seen_;
    EntryFile output_;
    // The whole-file export's new file, until it takes the output's name.
    FileReplacement exportfile_;
    // A ".csv" output that a spreadsheet opens: an address read from a
    // header that starts like a formula is written as text (outputentry).
    bool spreadsheet_ = false;
    EntryFile temporary_;
    EntryFile excludedfile_;
    std::string line_;
    bool collecting_ = false;
    mail::ContactTable table_;
    std::optional<ExportWriter> exporter_;
    // Contacts mode: the message sources, opened when checked.
    std::vector<std::unique_ptr<mail::MessageSource>> sources_;
};

// The decisions for one address found, in this order: the length limit,
// the specific items, doubles; then it is kept. written: the address as the
// file writes it (a long one is listed so); lower: lower-cased; name: what a
// message's header called it.
bool Job::decide(std::string_view written, std::string_view lower, std::string_view name) {
    const ExcludeFilter& filter = request_.filter;
    if (filter.longeron && static_cast<std::int64_t>(lower.size()) > longerlimit_)
        return exclude(std::string(written));
    if (filter.itemson) {
        for (const auto& item : filter.items)
            if (!item.empty() && lower.find(item) != std::string_view::npos)
                return exclude(std::string(lower));
    }
    // The set mirrors the temporary file, which holds exactly the addresses
    // kept so far, one per line.
    // Every occurrence that passed the filter counts for the contact: its
    // messages, its dates and the names it was given.
    if (collecting_) {
        if (request_.mode == HarvestMode::bytes) table_.beginmessage(std::nullopt);  // each find counts once
        table_.addoccurrence(lower, name);
    }
    if (filter.doubleson && seen_.contains(lower)) return true;

    const std::string address(lower);
    line_.clear();
    if (request_.format != OutputFormat::exported) {
        if (spreadsheet_ && needsapostrophe(address))
            line_.assign(outputentry(request_.outputpath, address));
        else
            line_.assign(address);
        line_.append(separator_);
    } else if (request_.exportformat == ExportFormat::lines)
        (void)exporter_->add(Contact{address, {}, 1, {}, {}}, line_);  // lines are written as they come
    if (!line_.empty() && !output_.append(line_)) {
        if (output_.readergone()) return false;
        return failfile("Error: Unable to write to output-file: " + request_.outputpath +
                        "... probably out of diskspace or read-only folder.");
    }
    events_.found(address, std::string(name));
    ++result_.kept;
    if (temporary_.isopen()) {
        line_.assign(address).append(crlf);
        if (!temporary_.append(line_))
            return failfile("Error: Unable to write to temp-file: " + temporarypath_ +
                            "... probably out of diskspace or read-only folder.");
    }
    if (filter.doubleson) seen_.insert(address);
    return true;
}

// An address-book file needs every contact with all that is known of it, so
// it is written once the scan is over (lines were written as they came). A
// file takes the output's name only once it is whole. A stop asked for
// while it is written ends the run there and leaves the output as it was
// before the run (or missing); a stop that ended the scan is not asked
// again: what was kept until then is written whole.
bool Job::writeexport() {
    if (!wholeexport()) return true;
    const bool stoppable = result_.outcome == HarvestOutcome::complete;
    const auto stopped = [this] {
        events_.pump();
        if (!events_.cancelled()) return false;
        result_.outcome = HarvestOutcome::cancelled;
        result_.exportstopped = exportfile_.isopen();
        exportfile_.abandon();
        return true;
    };
    // Standard output and the null device take the bytes as they come.
    const auto put = [this](std::string& bytes) {
        const bool written = exportfile_.isopen() ? exportfile_.append(bytes) : output_.append(bytes);
        bytes.clear();
        return written;
    };
    const auto& contacts = result_.contacts;
    ExportWriter writer(request_.exportformat, exportencoding(request_.exportformat, contacts));
    std::string bytes;
    writer.begin(bytes);
    for (const Contact& contact : contacts) {
        if (stoppable && stopped()) return true;
        (void)writer.add(contact, bytes);  // the encoding chosen holds every name
        if (bytes.size() >= (1 << 20) && !put(bytes)) return exportwritefailed();
    }
    writer.end(bytes);
    if (!put(bytes)) return exportwritefailed();
    // A stop that came while the last bytes went out still keeps the name.
    if (stoppable && stopped()) return true;
    if (exportfile_.isopen() && !exportfile_.commit()) return exportwritefailed();
    return true;
}

bool Job::exportwritefailed() {
    exportfile_.abandon();
    if (output_.readergone()) return false;
    return failfile("Error: Unable to write to output-file: " + request_.outputpath +
                    "... probably out of diskspace or read-only folder.");
}

// Each mailbox is opened and measured before the output is touched, so a
// mailbox that cannot be read never costs the user an old output file. The
// first stays open for its scan; the others are opened again in their turn.
bool Job::checkmailboxes() {
    for (const std::string& path : request_.mailboxes) {
        if (request_.mode == HarvestMode::contacts) {
            if (!openmessages(path)) return false;
            continue;
        }
        MailboxFile probe;
        MailboxFile& mailbox = sizes_.empty() ? mailbox_ : probe;
        const bool standardinput = isstandardstream(path);
        if (!(standardinput ? mailbox.openstandardinput() : mailbox.open(path)))
            return failfile("Error: Unable to read dbx-file: " + path);
        const auto size = mailbox.size();
        if (!size) return failfile("Error: Unable to read dbx-file: " + path);
        events_.mailboxopened(path, *size);
        if (standardinput ? *size == 0 : pathsize(path) == 0)
            return failinput("DBX-file is empty!??? Please choose other file!!!", path);
        sizes_.push_back(*size);
        if (&mailbox == &probe && !probe.close())
            return failfile("Fatal Error: Unable to close dbx-file: " + path +
                            "! Probably system error, restart computer.");
    }
    return true;
}

// Contacts mode: what a mailbox is is read from its content; one that holds
// no messages contacts mode can read is refused with the formats it reads.
bool Job::openmessages(const std::string& path) {
    mail::SourceOptions options;
    options.headersonly = !request_.bodies;
    mail::OpenedSource opened;
    if (isstandardstream(path)) {
        // Standard input is read as it comes, in flat memory, and a stop
        // (a signal) is seen even while it sends nothing.
        options.stop = [this] { return events_.cancelled(); };
        opened = mail::openstream(STDIN_FILENO, options);
        if (opened.stopped) {
            result_.outcome = HarvestOutcome::cancelled;
            return false;
        }
        if (opened.kind == mail::ContainerKind::empty)
            return failinput("DBX-file is empty!??? Please choose other file!!!", path);
    } else {
        if (pathkind(path) == PathKind::file && pathsize(path) == 0)
            return failinput("DBX-file is empty!??? Please choose other file!!!", path);
        opened = mail::opensource(path, options);
    }
    if (!opened.ok()) return failinput(opened.error, {});
    events_.mailboxopened(path, opened.source->total());
    sizes_.push_back(opened.source->total());
    sources_.push_back(std::move(opened.source));
    return true;
}

// Contacts mode: every message of every mailbox in turn, each address of its
// address headers through the decisions with the name written there.
std::string Job::scanmessages() {
    const mail::ReaderOptions options{request_.bodies};
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        const std::string& path = request_.mailboxes[i];
        mail::MessageSource& source = *sources_[i];
        events_.mailboxstarted(i, path);
        MessageScanHandlers handlers;
        std::int64_t messages = 0;
        handlers.message = [&](const mail::MessageAddresses& found) {
            ++messages;
            ++result_.messages;
            result_.unreadfields += found.unreadfields;
            result_.unreadparts += found.unreadparts;
            if (collecting_) table_.beginmessage(found.date);
            for (const mail::FoundAddress& a : found.addresses)
                if (!decide(a.written, a.address, a.name)) return false;
            return true;
        };
        handlers.batchdone = [&](std::int64_t consumed) {
            events_.progress(offset_ + consumed);
            events_.pump();
            return !events_.cancelled();
        };
        handlers.failure = [&](const std::string& error) {
            // A stopped stream ends the scan as a cancel does, with no message.
            if (source.stopped()) return false;
            // A folder goes on with its next file; a single file ends here.
            if (pathkind(path) == PathKind::folder) {
                events_.warning(error);
                return true;
            }
            failfile(error.empty() ? "Error: Unable to read dbx-file: " + path : error);
            return false;
        };
        const MessageScanEnd end = pellacot::scanmessages(source, options, request_.threads, handlers);
        // Messages read ahead of a stop were counted by the source but never
        // handed out: damage counts among the messages counted here only.
        result_.damaged += std::min(source.damaged(), messages);
        result_.unresolved += source.unresolved();
        switch (end) {
            case MessageScanEnd::endofsource:
                break;
            case MessageScanEnd::failed:
                if (!source.stopped()) {
                    result_.outcome = HarvestOutcome::failed;
                    return path;
                }
                [[fallthrough]];
            case MessageScanEnd::stopped:
                if (events_.cancelled() && !result_.error && !output_.readergone())
                    result_.outcome = HarvestOutcome::cancelled;
                else
                    result_.outcome =
                        output_.readergone() ? HarvestOutcome::readergone : HarvestOutcome::failed;
                return path;
        }
        offset_ += std::max<std::int64_t>(source.total(), 0);
    }
    return request_.mailboxes.empty() ? std::string() : request_.mailboxes.back();
}

bool Job::createfiles() {
    const std::string& output = request_.outputpath;
    const bool header = request_.header && request_.format == OutputFormat::txt;
    const std::string createfailed = "Error: Unable to write to output-file: " + output +
                                     "... please enter a valid path... see input data!";
    if (isstandardstream(output) || isnulldevice(output)) {
        if (isstandardstream(output))
            output_.openstandardoutput();
        else if (!output_.opennull(output))
            return failfile(createfailed);
        if (header) output_.append(std::string(headerline) + std::string(crlf));
    } else if (wholeexport()) {
        // Its new file is made now, so that a folder that cannot take it is
        // known before the scan; it takes the name once it is whole.
        if (!exportfile_.begin(output)) return failfile(createfailed);
    } else if (!createoutputfile(output, header) || !output_.open(output, request_.writeeachaddress)) {
        return failfile(createfailed);
    }
    if (!temporarypath_.empty()) {
        // Never through a link planted at the name; only a file this run
        // created or emptied is its to delete.
        const TemporaryFile temporary = temporary_.opentemporary(temporarypath_, request_.writeeachaddress);
        temporarycreated_ = temporary.made;
        if (!temporary)
            return failfile("Error: Unable to write to temporary-file: " + temporarypath_ +
                            "... . Probably disk full or folder read-only.");
    }
    if (request_.excludedpath) {
        const std::string& path = *request_.excludedpath;
        const bool opened = isnulldevice(path) ? excludedfile_.opennull(path)
                                               : writewholefile(path, {}) &&
                                                     excludedfile_.open(path, request_.writeeachaddress);
        if (!opened) return failfile("Unable to write to " + path);
    }
    return true;
}

// Closes the output, temporary and excluded files; a failed close of one
// that was written is reported, as its last bytes may not have reached it.
// An export that is not whole by now never takes the output's name.
bool Job::closeoutputs() {
    exportfile_.abandon();
    bool ok = true;
    if (output_.isopen() && !output_.close() && !output_.readergone())
        ok = failfile("Error: Unable to write to output-file: " + request_.outputpath +
                      "... probably out of diskspace or read-only folder.");
    if (temporary_.isopen() && !temporary_.close() && ok)
        ok = failfile("Error: Unable to write to temp-file: " + temporarypath_ +
                      "... probably out of diskspace or read-only folder.");
    if (excludedfile_.isopen() && !excludedfile_.close() && ok)
        ok = failfile("Unable to write to " + *request_.excludedpath);
    return ok && !output_.readergone();
}

void Job::removetemporary() {
    if (!temporarycreated_) return;
    // What stands at the name now may no longer be ours (a link planted
    // since): only a regular file goes, and a link is never followed.
    struct stat st {};
    if (::lstat(temporarypath_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(temporarypath_.c_str());
}

// Sets the outcome for how a mailbox's scan ended; true to go on with the next.
bool Job::goon(ScanEnd end, const std::string& mailboxpath) {
    if (end == ScanEnd::readfailed) failfile("Error: Unable to read dbx-file: " + mailboxpath);
    if (end == ScanEnd::stopped && output_.readergone()) {
        result_.outcome = HarvestOutcome::readergone;
        return false;
    }
    if (end == ScanEnd::readfailed || end == ScanEnd::stopped) {
        result_.outcome = HarvestOutcome::failed;
        return false;
    }
    if (end == ScanEnd::cancelled) {
        result_.outcome = HarvestOutcome::cancelled;
        return false;
    }
    return true;
}

// Scans every mailbox in turn, or all at once on several threads; gives the
// path of the mailbox the scan ended in.
std::string Job::scanall() {
    const auto& mailboxes = request_.mailboxes;
    const bool fromstandardinput = std::any_of(mailboxes.begin(), mailboxes.end(),
                                               [this](const std::string& m) { return isstandardstream(m); });
    if (request_.threads > 1 && !fromstandardinput) {
        (void)mailbox_.close();  // each thread reads through descriptors of its own
        std::vector<ScanFile> files;
        for (std::size_t i = 0; i < mailboxes.size(); ++i) files.push_back({mailboxes[i], sizes_[i]});
        const ParallelScanEnd end = scanparallel(
            files, request_.threads, *this, [&](std::size_t i) { events_.mailboxstarted(i, mailboxes[i]); });
        goon(end.end, mailboxes[end.file]);
        return mailboxes[end.file];
    }

    // The last mailbox stays open until the run closes, as a window shows it.
    std::string mailboxpath;
    for (std::size_t i = 0; i < mailboxes.size(); ++i) {
        mailboxpath = mailboxes[i];
        const bool standardinput = isstandardstream(mailboxpath);
        if (i > 0 && !(standardinput ? mailbox_.openstandardinput() : mailbox_.open(mailboxpath))) {
            failfile("Error: Unable to read dbx-file: " + mailboxpath);
            result_.outcome = HarvestOutcome::failed;
            break;
        }
        // A pipe that sends nothing must not hold a stopped run.
        mailbox_.setstop(standardinput ? std::function<bool()>([this] { return events_.cancelled(); })
                                       : std::function<bool()>());
        events_.mailboxstarted(i, mailboxpath);
        // Standard input from a pipe is read to its end. A window reads block
        // by block, so that it follows a file that changes under it at once;
        // a command line reads far ahead.
        const std::int64_t size = sizes_[i] < 0 ? std::numeric_limits<std::int64_t>::max() : sizes_[i];
        const ScanEnd end =
            scanmailbox(mailbox_, size, *this, request_.writeeachaddress ? scanblocksize : largereadsize);
        offset_ += std::max<std::int64_t>(sizes_[i], 0);
        if (!goon(end, mailboxpath)) break;
        if (i + 1 < mailboxes.size() && !mailbox_.close()) {
            failfile("Fatal Error: Unable to close dbx-file: " + mailboxpath +
                     "! Probably system error, restart computer.");
            result_.outcome = HarvestOutcome::failed;
            break;
        }
    }
    return mailboxpath;
}

HarvestResult Job::run() {
    if (auto refusal = checkrequest(request_)) {
        fail(std::move(*refusal));
        return result_;
    }
    switch (request_.format) {
        case OutputFormat::txt:
            separator_ = *parseseparator(request_.separatorcode);
            break;
        case OutputFormat::nul:
            separator_.assign(1, '\0');
            break;
        case OutputFormat::exported:
            exporter_.emplace(request_.exportformat);
            break;
    }
    collecting_ = request_.collectcontacts || request_.format == OutputFormat::exported;
    if (request_.mode == HarvestMode::contacts) mail::initmime();
    if (request_.filter.longeron) longerlimit_ = *parsedecimal(request_.filter.longerthan);

    events_.started();
    if (!checkmailboxes() || !createfiles()) {
        closeoutputs();
        events_.closing();
        (void)mailbox_.close();
        removetemporary();
        return result_;
    }

    std::int64_t total = 0;
    for (const auto size : sizes_) total = size < 0 || total < 0 ? -1 : total + size;
    events_.scanning(total);

    result_.outcome = HarvestOutcome::complete;
    const std::string mailboxpath = request_.mode == HarvestMode::contacts ? scanmessages() : scanall();
    if (collecting_) result_.contacts = table_.contacts();
    // A cancel seen only after the last block still counts as a cancel.
    if (result_.outcome == HarvestOutcome::complete && events_.cancelled())
        result_.outcome = HarvestOutcome::cancelled;
    // What was kept until a cancel is written as a complete file.
    if ((result_.outcome == HarvestOutcome::complete || result_.outcome == HarvestOutcome::cancelled) &&
        !writeexport())
        result_.outcome = output_.readergone() ? HarvestOutcome::readergone : HarvestOutcome::failed;

    if (!closeoutputs())
        result_.outcome = output_.readergone() ? HarvestOutcome::readergone : HarvestOutcome::failed;
    if (result_.outcome == HarvestOutcome::complete || result_.outcome == HarvestOutcome::cancelled)
        events_.scanended(result_.outcome, result_.kept);
    events_.closing();
    if (!mailbox_.close())
        failfile("Fatal Error: Unable to close dbx-file: " + mailboxpath +
                 "! Probably system error, restart computer.");
    removetemporary();
    return result_;
}

}  // namespace
HarvestResult runharvest(const HarvestRequest& request, HarvestEvents& events) {
    return Job(request, events).run();
}

std::string elapsedtext(std::int64_t m) {
    return std::to_string(m / 3600000) + " hours, " + std::to_string((m / 60000) % 60) + " minutes, " +
           std::to_string((m / 1000) % 60) + " seconds, " + std::to_string(m % 1000) + " ms";
}

}  // namespace pellacot