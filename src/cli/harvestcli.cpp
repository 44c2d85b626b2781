#include "cli/harvestcli.hpp"

#include "common/paths.hpp"
#include "common/strings.hpp"
#include "engine/checks.hpp"
#include "engine/contactstage.hpp"
#include "engine/job.hpp"
#include "engine/runmessages.hpp"
#include "filter/filterfile.hpp"
#include "output/exportformat.hpp"
#include "output/separator.hpp"

#include "platform/process.hpp"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

namespace pellacot::cli {

namespace {

// A run stops on a request to stop (SIGINT, SIGTERM, SIGHUP) as on Cancel:
// the output ends on a whole entry and the exit status tells which signal it
// was (128 + its number).
using SignalGuard = platform::StopRequests;
int stopsignal() { return platform::StopRequests::received(); }

void say(std::FILE* err, const std::string& text) { std::fprintf(err, "pellacot-cli: %s\n", text.c_str()); }

// The job's events as a progress line on a terminal; failures as lines.
class ConsoleEvents : public HarvestEvents {
public:
    ConsoleEvents(std::FILE* err, bool progress)
        : err_(err), progress_(progress), start_(std::chrono::steady_clock::now()) {}

    void scanning(std::int64_t total) override { total_ = total; }
    void mailboxstarted(std::size_t, std::string_view path) override { file_ = filenamepart(path); }
    void progress(std::int64_t position) override { position_ = position; }
    void pump() override {
        if (!progress_ || (++pumps_ & 255) != 0) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastdraw_ < std::chrono::milliseconds(100)) return;
        lastdraw_ = now;
        draw(now);
    }
    bool cancelled() override { return stopsignal() != 0; }
    void failed(const HarvestError& error) override {
        clearline();
        say(err_, error.mailbox.empty() ? error.message : error.message + " (" + error.mailbox + ")");
    }
    void closing() override { clearline(); }
    void warning(std::string_view text) override {
        clearline();
        say(err_, std::string(text));
    }

private:
    void clearline() {
        if (progress_ && drawn_) std::fputs("\r\033[K", err_);
        drawn_ = false;
    }
    void draw(std::chrono::steady_clock::time_point now) {
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double mb = 1024.0 * 1024.0;
        const double speed = seconds > 0 ? position_ / mb / seconds : 0.0;
        if (total_ < 0) {
            // Standard input from a pipe: bytes only, nobody knows how many will come.
            std::fprintf(err_, "\r\033[K%.1f MB  %.1f MB/s  %s", position_ / mb, speed, file_.c_str());
        } else {
            const double percent =
                total_ > 0 ? 100.0 * static_cast<double>(position_) / static_cast<double>(total_) : 0;
            std::fprintf(err_, "\r\033[K%5.1f%%  %.1f / %.1f MB  %.1f MB/s  %s", percent, position_ / mb,
                         total_ / mb, speed, file_.c_str());
        }
        std::fflush(err_);
        drawn_ = true;
    }

    std::FILE* err_;
    bool progress_;
    bool drawn_ = false;
    std::int64_t total_ = 0;
    std::int64_t position_ = 0;
    unsigned pumps_ = 0;
    std::string file_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastdraw_{};
};

// The filter a window would hold after loading the file over its default
// filter, then the options' changes in their order.
std::optional<ExcludeFilter> buildfilter(const Options& options, std::FILE* err) {
    ExcludeFilter filter;
    if (options.filterfile) {
        const auto file = readfilterfile(*options.filterfile);
        if (!file) {
            say(err, "Cannot open file " + *options.filterfile);
            return std::nullopt;
        }
        if (!file->isfilter()) {
            say(err, "Invalid dbx-filter! (" + *options.filterfile + ")");
            return std::nullopt;
        }
        filter = applyfilterfile(filter, *file);
    }
    for (const FilterChange& change : options.changes) {
        switch (change.kind) {
            case FilterChange::item:
                filter.items.push_back(change.value);
                filter.itemson = true;
                break;
            case FilterChange::nodoubles:
                filter.doubleson = false;
                break;
            case FilterChange::longer:
                filter.longerthan = change.value;
                filter.longeron = true;
                break;
            case FilterChange::nolonger:
                filter.longeron = false;
                break;
        }
    }
    return filter;
}

// What the known books left out and what became of a vCard folder's cards.
void tellbooks(const Options& options, const HarvestRequest& request, const HarvestResult& result,
               std::FILE* err) {
    if (!request.knownbooks.empty())
        std::fprintf(err, "Left out %lld addresses already known (%lld addresses in %zu address books).\n",
                     static_cast<long long>(result.known), static_cast<long long>(result.knownbookaddresses),
                     request.knownbooks.size());
    if (request.format == OutputFormat::exported && request.exportformat == ExportFormat::vdir) {
        const VdirCounts& cards = result.cards;
        std::fprintf(err, "Cards in %s: %lld new, %lld updated, %lld unchanged", options.output.c_str(),
                     static_cast<long long>(cards.added), static_cast<long long>(cards.updated),
                     static_cast<long long>(cards.unchanged));
        if (cards.kept > 0)
            std::fprintf(err, ", %lld left as they were (not written by Pellacot, or changed since)",
                         static_cast<long long>(cards.kept));
        std::fprintf(err, ".\n");
    }
}

}  // namespace

int harvest(const Options& options, std::FILE* err, bool progress) {
    const auto start = std::chrono::steady_clock::now();
    const auto filter = buildfilter(options, err);
    if (!filter) return 1;

    // "-" stands for standard input; for the byte scan a folder stands for
    // its .dbx files (contacts mode reads a folder as a Maildir or a folder
    // of messages).
    std::vector<std::string> mailboxes;
    for (const std::string& arg : options.mailboxes) {
        if (arg == standardstream || options.contacts) {
            mailboxes.push_back(arg);
            continue;
        }
        HarvestError error;
        const auto expanded = expandmailboxes({arg}, error);
        if (!expanded) {
            say(err, error.mailbox.empty() ? error.message : error.message + ": " + error.mailbox);
            return 1;
        }
        mailboxes.insert(mailboxes.end(), expanded->begin(), expanded->end());
    }

    HarvestRequest request;
    request.mailboxes = mailboxes;
    request.mode = options.contacts ? HarvestMode::contacts : HarvestMode::bytes;
    request.bodies = options.bodies;
    request.people = options.people;
    request.owner = options.me;
    request.order = options.order;
    request.limits = options.limits;
    // The length limit applies to contacts only when the user set it.
    request.lengthlimitgiven =
        options.filterfile.has_value() ||
        std::any_of(options.changes.begin(), options.changes.end(), [](const FilterChange& c) {
            return c.kind == FilterChange::longer || c.kind == FilterChange::nolonger;
        });
    request.standardstreams = true;
    if (options.null) {
        request.format = OutputFormat::nul;
    } else if (const auto format = parseexportformat(options.format)) {
        request.format = OutputFormat::exported;
        request.exportformat = *format;
    }
    request.outputpath = options.output;
    request.separatorcode = options.csv ? std::string(defaultseparatorcode) : options.separator;
    request.header = options.header;
    request.filter = *filter;
    request.excludedpath = options.excludedfile;
    if (options.filterfile) request.protectedpaths.push_back(*options.filterfile);
    request.knownbooks = options.known;
    request.overwrite = options.overwrite;
    // Output for a file or a pipe, like grep's: written in large blocks, and
    // still ending on a whole line however the run ends. The doubles live in
    // memory only: no temporary file that two runs could share.
    request.writeeachaddress = false;
    request.threads = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());

    ConsoleEvents events(err, progress);
    HarvestResult result;
    {
        const SignalGuard signals;
        result = runharvest(request, events);
    }

    for (const std::string& note : runmessages::readingnotes(result)) say(err, note);
    if (result.outcome == HarvestOutcome::cancelled) tellbooks(options, request, result, err);
    switch (result.outcome) {
        case HarvestOutcome::refused:
        case HarvestOutcome::failed:
            return 1;
        case HarvestOutcome::readergone:
            return 0;
        case HarvestOutcome::cancelled:
            if (result.exportstopped)
                say(err, "Cancelled while writing " + options.output + ": it is as it was before the run.");
            else
                say(err, "Cancelled searching!! Open output file to check results.");
            return 128 + (stopsignal() != 0 ? stopsignal() : platform::StopRequests::interrupt());
        case HarvestOutcome::complete:
            break;
    }
    if (!options.quiet) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        std::fprintf(err, "End of searching! It took %s. Found %lld addresses.\n",
                     elapsedtext(ms.count()).c_str(), static_cast<long long>(result.kept));
        if (options.contacts)
            std::fprintf(err, "Read %lld messages.\n", static_cast<long long>(result.messages));
        for (const std::string& line : contactssummary(result, *filter, "give them with --me"))
            std::fprintf(err, "%s\n", line.c_str());
        tellbooks(options, request, result, err);
    }
    return 0;
}

}  // namespace pellacot::cli
