#include "engine/job.hpp"

#include "books/addressbook.hpp"
#include "common/addresshash.hpp"
#include "common/paths.hpp"
#include "common/strings.hpp"
#include "common/textfile.hpp"
#include "engine/addressset.hpp"
#include "engine/checks.hpp"
#include "engine/contactstage.hpp"
#include "engine/entryfile.hpp"
#include "engine/mailboxfile.hpp"
#include "engine/messagescan.hpp"
#include "engine/parallelscan.hpp"
#include "engine/runmessages.hpp"
#include "engine/scanner.hpp"
#include "mail/contacttable.hpp"
#include "mail/messagereader.hpp"
#include "mail/source.hpp"
#include "output/exportwriter.hpp"
#include "output/outputfile.hpp"
#include "output/separator.hpp"

#include "platform/files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <unordered_set>
#include <utility>

namespace pellacot {

namespace {

namespace messages = runmessages;

class Job : public ScanSink {
public:
    Job(const HarvestRequest& request, HarvestEvents& events)
        : request_(request), events_(events), temporarypath_(temporarypathof(request)) {}

    HarvestResult run();

    // ScanSink
    void pump() override { events_.pump(); }
    bool cancelled() const override { return events_.cancelled(); }
    void progress(std::int64_t position) override { events_.progress(offset_ + position); }
    bool address(std::string_view token, std::string_view lower) override {
        return decide(token, lower, {}, addresshash(lower));
    }

private:
    // Tells the failure at once, while the files are still open.
    bool fail(const HarvestError& error) {
        events_.failed(error);
        failed_ = true;
        return false;
    }
    bool failinput(std::string message, const std::string& mailbox = {}) {
        return fail({ErrorKind::input, std::move(message), mailbox});
    }
    bool failfile(std::string message, const std::string& mailbox = {}) {
        return fail({ErrorKind::failure, std::move(message), mailbox});
    }
    bool isstandardstream(const std::string& path) const {
        return request_.standardstreams && path == standardstream;
    }
    // hash: addresshash(lower).
    bool decide(std::string_view written, std::string_view lower, std::string_view name, std::uint32_t hash);
    bool readknownbooks();
    // Whether the filter lets an address through (the length limit, the
    // items) and the known books do not hold it.
    bool passes(std::string_view lower) const;
    // Contacts mode, the messages read: the contacts as the request wants
    // them, written now when the run writes them at the end.
    bool finishcontacts();
    bool checkmailboxes();
    bool openmessages(const std::string& path);
    std::string scanall();
    std::string scanmessages();
    bool goon(ScanEnd end, const std::string& mailboxpath);
    bool createfiles();
    bool exclude(std::string_view entry) {
        events_.excluded(entry);
        if (!excludedfile_.isopen()) return true;
        line_.assign(entry).append(crlf);
        if (excludedfile_.append(line_)) return true;
        return failfile(messages::excludedunwritable(*request_.excludedpath));
    }
    bool closeoutputs();
    // An address-book file written whole once the scan is over (every export
    // format but lines, which are written as they come).
    bool wholeexport() const {
        return request_.format == OutputFormat::exported && request_.exportformat != ExportFormat::lines;
    }
    bool writeexport();
    bool writecards();
    bool isvdir() const {
        return request_.format == OutputFormat::exported && request_.exportformat == ExportFormat::vdir;
    }
    bool exportwritefailed();
    void removetemporary();

    const HarvestRequest& request_;
    HarvestEvents& events_;
    HarvestResult result_;
    bool failed_ = false;  // a failure was told
    std::int64_t longerlimit_ = 0;
    std::string temporarypath_;
    bool temporarycreated_ = false;
    std::vector<std::int64_t> sizes_;
    MailboxFile mailbox_;  // the one being read
    std::int64_t offset_ = 0;
    AddressSet seen_;  // the addresses kept, when no contact table is collected
    EntryFile output_;
    // The whole-file export's new file, until it takes the output's name.
    FileReplacement exportfile_;
    EntryFile temporary_;
    EntryFile excludedfile_;
    std::string line_;
    bool collecting_ = false;
    // Contacts mode: the output is written once every message is read.
    bool atend_ = false;
    bool longeron_ = false;  // the length limit applies
    mail::ContactTable table_;
    // How each kept address goes into the output as it is found: the txt
    // file (a ".csv" one that a spreadsheet opens gets an address that
    // starts like a formula as text), NUL-separated, or the lines export.
    std::optional<AddressLines> lines_;
    mail::Correspondence correspondence_;
    // Contacts mode: the message sources, opened when checked.
    std::vector<std::unique_ptr<mail::MessageSource>> sources_;
    // The addresses of the known books, and those of them met so far.
    books::KnownAddresses known_;
    std::unordered_set<std::string> knownmet_;
    VdirWriter cards_;
};

// The decisions for one address found, in this order: the length limit,
// the specific items, doubles; then it is kept. written: the address as the
// file writes it (a long one is listed so); lower: lower-cased; name: what a
// message's header called it.
bool Job::decide(std::string_view written, std::string_view lower, std::string_view name,
                 std::uint32_t hash) {
    const ExcludeFilter& filter = request_.filter;
    if (longeron_ && static_cast<std::int64_t>(lower.size()) > longerlimit_) {
        ++result_.excludedlonger;
        return exclude(written);
    }
    if (filter.itemson) {
        for (const auto& item : filter.items)
            if (!item.empty() && lower.find(item) != std::string_view::npos) {
                ++result_.excludeditems;
                return exclude(lower);
            }
    }
    // Someone the user's address book already has: listed once, then passed over as a double.
    if (!known_.empty() && known_.contains(lower)) {
        if (!knownmet_.emplace(lower).second) return true;
        ++result_.known;
        return exclude(lower);
    }
    // Every occurrence that passed the filter counts for the contact: its
    // messages, its dates and the names it was given. In the byte scan the
    // table then also judges doubles: an address enters it the first time
    // it passes the filter, and that first time it is kept, or the run
    // stops. (Contacts mode counts every occurrence as it reads the
    // messages, the people rules need them all, and leaves out those the
    // filter does not pass at the end.) Else the set does, which mirrors the
    // temporary file: exactly the addresses kept so far, one per line.
    const bool tabledoubles = collecting_ && request_.mode == HarvestMode::bytes;
    if (tabledoubles) {
        table_.beginmessage(std::nullopt);  // each find counts once
        if (!table_.addoccurrence(lower, hash, name, false).added && filter.doubleson) return true;
    } else if (filter.doubleson && seen_.contains(lower, hash))
        return true;

    line_.clear();
    if (lines_) lines_->add(lower, line_);  // an address-book export is written at the end
    if (!line_.empty() && !output_.append(line_)) {
        if (output_.readergone()) return false;
        return failfile(messages::outputunwritable(request_.outputpath));
    }
    events_.found(lower, name);
    ++result_.kept;
    if (temporary_.isopen()) {
        line_.assign(lower).append(crlf);
        if (!temporary_.append(line_)) return failfile(messages::temporaryunwritable(temporarypath_));
    }
    if (filter.doubleson && !tabledoubles) seen_.insert(lower, hash);
    return true;
}

bool Job::passes(std::string_view lower) const {
    if (longeron_ && static_cast<std::int64_t>(lower.size()) > longerlimit_) return false;
    if (request_.filter.itemson)
        for (const auto& item : request_.filter.items)
            if (!item.empty() && lower.find(item) != std::string_view::npos) return false;
    return known_.empty() || !known_.contains(lower);
}

bool Job::finishcontacts() {
    ContactsStage stage = pellacot::finishcontacts(request_, table_.contacts(), correspondence_);
    result_.owner = std::move(stage.owner);
    result_.people = stage.people;
    if (!atend_) {
        // Written as found: the contacts are those the filter passed.
        for (Contact& c : stage.contacts)
            if (passes(c.address)) result_.contacts.push_back(std::move(c));
        return true;
    }
    for (Contact& c : stage.contacts) {
        const std::int64_t before = result_.kept;
        if (!decide(c.address, c.address, c.name, addresshash(c.address))) return false;
        if (result_.kept > before) result_.contacts.push_back(std::move(c));
    }
    return true;
}

// An address-book file needs every contact with all that is known of it, so
// it is written once the scan is over (lines were written as they came). A
// file takes the output's name only once it is whole. A stop asked for
// while it is written ends the run there and leaves the output as it was
// before the run (or missing); a stop that ended the scan is not asked
// again: what was kept until then is written whole.
bool Job::writeexport() {
    if (isvdir()) return writecards();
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

// A vCard folder takes a card at a time, each whole through its own safe
// replace: a stop between two cards leaves the cards written so far.
bool Job::writecards() {
    const bool stoppable = result_.outcome == HarvestOutcome::complete;
    for (const Contact& contact : result_.contacts) {
        if (stoppable) {
            events_.pump();
            if (events_.cancelled()) {
                result_.outcome = HarvestOutcome::cancelled;
                break;
            }
        }
        if (cards_.write(contact) == VdirWriter::Written::failed) {
            result_.cards = cards_.counts();
            return failfile(messages::outputunwritable(cards_.failedpath()));
        }
    }
    result_.cards = cards_.counts();
    return true;
}

bool Job::exportwritefailed() {
    exportfile_.abandon();
    if (output_.readergone()) return false;
    return failfile(messages::outputunwritable(request_.outputpath));
}

// The known books are read before anything is written: one that cannot be
// read whole would let the run keep people the user already has.
bool Job::readknownbooks() {
    for (const std::string& path : request_.knownbooks) {
        // Missing only when it is the vCard folder this run makes (checkrequest).
        if (pathkind(path) == PathKind::missing) continue;
        const books::BookReading reading = books::readaddressbook(path, known_);
        if (!reading.ok) {
            if (reading.error.starts_with("Cannot read")) return failfile(reading.error);
            return failinput(reading.error, {});
        }
    }
    result_.knownbookaddresses = static_cast<std::int64_t>(known_.size());
    return true;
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
            return failfile(messages::mailboxunreadable(path));
        const auto size = mailbox.size();
        if (!size) return failfile(messages::mailboxunreadable(path));
        events_.mailboxopened(path, *size);
        if (standardinput ? *size == 0 : pathsize(path) == 0) return failinput(messages::emptymailbox, path);
        sizes_.push_back(*size);
        if (&mailbox == &probe && !probe.close()) return failfile(messages::mailboxunclosable(path));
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
        opened = mail::openstream(platform::standardinput, options);
        if (opened.stopped) {
            result_.outcome = HarvestOutcome::cancelled;
            return false;
        }
        if (opened.kind == mail::ContainerKind::empty) return failinput(messages::emptymailbox, path);
    } else {
        if (pathkind(path) == PathKind::file && pathsize(path) == 0)
            return failinput(messages::emptymailbox, path);
        opened = mail::opensource(path, options);
    }
    if (!opened.ok()) return failinput(opened.error);
    events_.mailboxopened(path, opened.source->total());
    sizes_.push_back(opened.source->total());
    sources_.push_back(std::move(opened.source));
    return true;
}

// Contacts mode: every message of every mailbox in turn, each address of its
// address headers through the decisions with the name written there.
std::string Job::scanmessages() {
    const mail::ReaderOptions options{request_.bodies, collecting_};
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        const std::string& path = request_.mailboxes[i];
        mail::MessageSource& source = *sources_[i];
        events_.mailboxstarted(i, path);
        MessageScanHandlers handlers;
        std::int64_t messages = 0;
        // A mailbox file is the folder of its messages ("Sent.mbox",
        // "Sent Items.dbx") unless it names its folders itself.
        const std::string filefolder = filenamepart(path);
        handlers.message = [&](const mail::MessageAddresses& found, std::span<const std::uint32_t> hashes) {
            ++messages;
            ++result_.messages;
            result_.unreadfields += found.unreadfields;
            result_.unreadparts += found.unreadparts;
            if (collecting_) {
                table_.beginmessage(found.date);
                correspondence_.beginmessage(found.marks, found.folder.empty() ? filefolder : found.folder);
            }
            for (std::size_t k = 0; k < found.addresses.size(); ++k) {
                const mail::FoundAddress& a = found.addresses[k];
                const std::string_view name = mail::contactname(a, found.marks);
                if (collecting_)
                    correspondence_.addoccurrence(
                        table_.addoccurrence(a.address, hashes[k], name, a.field == mail::Field::from).index,
                        a.field);
                if (!atend_ && !decide(a.written, a.address, name, hashes[k])) return false;
            }
            if (collecting_) correspondence_.endmessage();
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
            failfile(error.empty() ? messages::mailboxunreadable(path) : error);
            return false;
        };
        const MessageScanEnd end = pellacot::scanmessages(source, options, request_.threads, handlers);
        // Messages read ahead of a stop were counted by the source but never
        // handed out: damage counts among the messages counted here only.
        result_.damaged += std::min(source.damaged(), messages);
        result_.skippedfiles += source.skippedfiles();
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
                if (events_.cancelled() && !failed_ && !output_.readergone())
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
    const std::string createfailed = messages::outputuncreatable(output);
    if (isstandardstream(output) || isnulldevice(output)) {
        if (isstandardstream(output))
            output_.openstandardoutput();
        else if (!output_.opennull(output))
            return failfile(createfailed);
        if (header) output_.append(std::string(headerline) + std::string(crlf));
    } else if (isvdir()) {
        // The folder is made and its cards listed now, before the scan.
        std::string why;
        if (!cards_.open(output, why)) return failfile(why);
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
        if (!temporary) return failfile(messages::temporaryuncreatable(temporarypath_));
    }
    if (request_.excludedpath) {
        const std::string& path = *request_.excludedpath;
        const bool opened = isnulldevice(path) ? excludedfile_.opennull(path)
                                               : writewholefile(path, {}) &&
                                                     excludedfile_.open(path, request_.writeeachaddress);
        if (!opened) return failfile(messages::excludedunwritable(path));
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
        ok = failfile(messages::outputunwritable(request_.outputpath));
    if (temporary_.isopen() && !temporary_.close() && ok)
        ok = failfile(messages::temporaryunwritable(temporarypath_));
    if (excludedfile_.isopen() && !excludedfile_.close() && ok)
        ok = failfile(messages::excludedunwritable(*request_.excludedpath));
    return ok && !output_.readergone();
}

void Job::removetemporary() {
    if (!temporarycreated_) return;
    // What stands at the name now may no longer be ours (a link planted
    // since): only a regular file goes, and a link is never followed.
    const auto st = platform::statpath(temporarypath_, platform::Follow::none);
    if (st && st->type == platform::FileType::regular) platform::removefile(temporarypath_);
}

// Sets the outcome for how a mailbox's scan ended; true to go on with the next.
bool Job::goon(ScanEnd end, const std::string& mailboxpath) {
    if (end == ScanEnd::readfailed) failfile(messages::mailboxunreadable(mailboxpath));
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
            failfile(messages::mailboxunreadable(mailboxpath));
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
            failfile(messages::mailboxunclosable(mailboxpath));
            result_.outcome = HarvestOutcome::failed;
            break;
        }
    }
    return mailboxpath;
}

HarvestResult Job::run() {
    if (const auto refusal = checkrequest(request_)) {
        fail(*refusal);
        return result_;
    }
    switch (request_.format) {
        case OutputFormat::txt:
            lines_ = AddressLines::outputfile(request_.outputpath, *parseseparator(request_.separatorcode));
            break;
        case OutputFormat::nul:
            lines_.emplace(AddressLines::Entry::asfound, std::string(1, '\0'));
            break;
        case OutputFormat::exported:
            if (request_.exportformat == ExportFormat::lines) lines_ = AddressLines::unixlines();
            break;
    }
    atend_ = writesatend(request_);
    collecting_ = request_.collectcontacts || request_.format == OutputFormat::exported || atend_;
    if (request_.mode == HarvestMode::contacts) mail::initmime();
    longeron_ =
        request_.filter.longeron && (request_.mode == HarvestMode::bytes || request_.lengthlimitgiven);
    if (longeron_) longerlimit_ = *parsedecimal(request_.filter.longerthan);

    events_.started();
    if (!readknownbooks() || !checkmailboxes() || !createfiles()) {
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
    // A cancelled run still gives what it read until then, as a run that
    // writes as it finds does.
    const bool readall =
        result_.outcome == HarvestOutcome::complete || result_.outcome == HarvestOutcome::cancelled;
    if (collecting_ && request_.mode == HarvestMode::contacts) {
        if ((readall || !atend_) && !finishcontacts())
            result_.outcome = output_.readergone() ? HarvestOutcome::readergone : HarvestOutcome::failed;
    } else if (collecting_) {
        result_.contacts = table_.contacts();
    }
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
        events_.scanended(result_);
    events_.closing();
    if (!mailbox_.close()) failfile(messages::mailboxunclosable(mailboxpath));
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