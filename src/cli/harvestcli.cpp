#include "cli/harvestcli.hpp"

#include "common/desktop.hpp"
#include "common/paths.hpp"
#include "common/strings.hpp"
#include "engine/mailboxfile.hpp"
#include "engine/run.hpp"
#include "engine/scanner.hpp"
#include "filter/filterfile.hpp"
#include "output/separator.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>

namespace pellacot::cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;
extern "C" void oninterrupt(int) { interrupted = 1; }

void say(std::FILE* err, const std::string& text) { std::fprintf(err, "pellacot-cli: %s\n", text.c_str()); }

// Boxes become lines on stderr; nothing here asks the user anything.
class ConsoleDesktop : public Desktop {
public:
    explicit ConsoleDesktop(std::FILE* err) : err_(err) {}
    Answer messagebox(BoxKind, Buttons buttons, const std::string& text) override {
        say(err_, text);
        return buttons == Buttons::ok ? Answer::ok : Answer::yes;
    }
    void shellopen(const std::string&) override {}
    std::optional<std::string> browseforfolder(const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> openfile(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> inputbox(const std::string&, const std::string&, const std::string&) override {
        return {};
    }
    void beep() override {}
    void fatalquit() override {}

private:
    std::FILE* err_;
};

class ConsoleHost : public QuietRunHost {
public:
    ConsoleHost(std::FILE* err, bool progress, std::int64_t total, std::FILE* excluded)
        : desktop_(err),
          err_(err),
          progress_(progress),
          total_(total),
          excluded_(excluded),
          start_(std::chrono::steady_clock::now()) {}

    Desktop& desktop() override { return desktop_; }
    RunFlags& flags() override { return flags_; }
    void setprogress(std::int64_t position) override { position_ = position; }
    void excluded(const std::string& entry) override {
        if (excluded_ == nullptr) return;
        std::fwrite(entry.data(), 1, entry.size(), excluded_);
        std::fwrite("\r\n", 1, 2, excluded_);
    }
    void pump() override {
        if (interrupted) flags_.cancel = true;
        if (!progress_ || (++pumps_ & 255) != 0) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastdraw_ < std::chrono::milliseconds(100)) return;
        lastdraw_ = now;
        draw(now);
    }

    void setfile(const std::string& name) { file_ = filenamepart(name); }
    void clearline() {
        if (progress_) std::fputs("\r\033[K", err_);
    }

private:
    void draw(std::chrono::steady_clock::time_point now) {
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double mb = 1024.0 * 1024.0;
        const double percent =
            total_ > 0 ? 100.0 * static_cast<double>(position_) / static_cast<double>(total_) : 0;
        std::fprintf(err_, "\r\033[K%5.1f%%  %.1f / %.1f MB  %.1f MB/s  %s", percent, position_ / mb,
                     total_ / mb, seconds > 0 ? position_ / mb / seconds : 0.0, file_.c_str());
        std::fflush(err_);
    }

    ConsoleDesktop desktop_;
    std::FILE* err_;
    bool progress_;
    std::int64_t total_;
    std::FILE* excluded_;
    RunFlags flags_;
    std::int64_t position_ = 0;
    unsigned pumps_ = 0;
    std::string file_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastdraw_{};
};

// The filter a window would hold after loading the file over its default filter.
std::optional<ExcludeFilter> buildfilter(const Options& options, std::FILE* err) {
    ExcludeFilter filter;
    const FilterValues defaults;
    filter.itemson = defaults.itemson;
    filter.doubleson = defaults.doubleson;
    filter.longeron = defaults.longeron;
    filter.longertext = defaults.longerthan;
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
        const LoadedFilter loaded = interpretfilter(*file);
        filter.itemson = loaded.itemson;
        filter.doubleson = loaded.doubleson;
        filter.longeron = loaded.longeron;
        // As in the window: a changed limit text sets the Longer switch again.
        if (loaded.longerthan != filter.longertext) filter.longeron = !loaded.longerthan.empty();
        filter.longertext = loaded.longerthan;
        filter.items.insert(filter.items.end(), loaded.items.begin(), loaded.items.end());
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
                filter.longertext = change.value;
                filter.longeron = true;
                break;
            case FilterChange::nolonger:
                filter.longeron = false;
                break;
        }
    }
    return filter;
}

std::string folderoffile(const std::string& path) {
    std::string folder = folderpart(path);
    if (folder.empty()) return ".";
    striptrailingbackslash(folder);  // "/" becomes "", which joins as "/name"
    return folder;
}

}  // namespace

std::optional<std::vector<std::string>> expandmailboxes(const std::vector<std::string>& args,
                                                        std::string& error) {
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        const char kind = pathkind(arg);
        if (kind == 'n') {
            error = "DBX-file does not exist!??? Please check input data: " + arg;
            return std::nullopt;
        }
        if (kind == 'f') {
            files.push_back(arg);
            continue;
        }
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(arg, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.size() >= 4 && equalsnocase(std::string_view(name).substr(name.size() - 4), ".dbx") &&
                entry.is_regular_file(ec))
                names.push_back(name);
        }
        if (ec) {
            error = "Cannot read folder " + arg;
            return std::nullopt;
        }
        if (names.empty()) {
            error = "No .dbx files in folder " + arg;
            return std::nullopt;
        }
        std::sort(names.begin(), names.end());
        for (const auto& name : names) files.push_back(joinpath(arg, name));
    }
    return files;
}

int harvest(const Options& options, std::FILE* err, bool progress) {
    const auto start = std::chrono::steady_clock::now();
    const std::string code = options.csv ? std::string(defaultseparatorcode) : options.separator;
    const auto separator = parseseparator(code);
    if (!separator) {
        say(err, "Malformed separator code \"" + code +
                     "\": give one or two decimal character codes, like 44 or 13&10");
        return 1;
    }
    const auto filter = buildfilter(options, err);
    if (!filter) return 1;
    std::int64_t longerlimit = 0;
    if (filter->longeron) {
        const auto limit = parsedecimal(filter->longertext);
        if (!limit) {
            say(err, "The length limit \"" + filter->longertext + "\" is not a whole number");
            return 1;
        }
        longerlimit = *limit;
    }

    std::string error;
    const auto mailboxes = expandmailboxes(options.mailboxes, error);
    if (!mailboxes) {
        say(err, error);
        return 1;
    }
    std::int64_t total = 0;
    for (const auto& mailbox : *mailboxes) {
        const std::int64_t size = pathsize(mailbox);
        if (size == 0) {
            say(err, "DBX-file is empty!??? Please choose other file!!! (" + mailbox + ")");
            return 1;
        }
        total += size;
    }

    const char outputkind = pathkind(options.output);
    if (outputkind == 'd') {
        say(err, "Error: Unable to write to output-file: " + options.output + " is a folder");
        return 1;
    }
    if (outputkind == 'f' && !options.overwrite) {
        say(err, options.output + " already exists; give -y to overwrite it");
        return 1;
    }

    std::FILE* excluded = nullptr;
    if (options.excludedfile) {
        excluded = std::fopen(options.excludedfile->c_str(), "wb");
        if (excluded == nullptr) {
            say(err, "Unable to write to " + *options.excludedfile);
            return 1;
        }
    }

    RunRequest request;
    request.outputpath = options.output;
    request.separatorcode = code;
    request.header = options.header;
    request.outputfolder = folderoffile(options.output);
    request.filter = *filter;

    ConsoleHost host(err, progress, total, excluded);
    interrupted = 0;
    const auto previous = std::signal(SIGINT, oninterrupt);
    int status = 0;
    Harvest harvest(request, *separator, longerlimit, host);
    if (!harvest.createfiles()) status = 1;
    std::int64_t offset = 0;
    for (std::size_t i = 0; status == 0 && i < mailboxes->size(); ++i) {
        const std::string& path = (*mailboxes)[i];
        host.setfile(path);
        MailboxFile mailbox;
        const auto size = mailbox.open(path) ? mailbox.size() : std::nullopt;
        if (!size) {
            host.clearline();
            say(err, "Error: Unable to read dbx-file: " + path);
            status = 1;
            break;
        }
        const ScanEnd end = harvest.scan(mailbox, *size, offset);
        offset += *size;
        if (!mailbox.close()) {
            say(err, "Fatal Error: Unable to close dbx-file: " + path +
                         "! Probably system error, restart computer.");
            status = 1;
        }
        host.clearline();
        if (end == ScanEnd::readfailed) {
            say(err, "Error: Unable to read dbx-file: " + path);
            status = 1;
        } else if (end == ScanEnd::stopped) {
            status = 1;
        } else if (end == ScanEnd::cancelled) {
            say(err, "Cancelled searching!! Open output file to check results.");
            status = 130;
        }
    }
    host.clearline();
    std::signal(SIGINT, previous);
    if (!harvest.closefiles() && status == 0) status = 1;
    harvest.removetemporary();
    if (excluded != nullptr && (std::fflush(excluded) != 0 || std::ferror(excluded) != 0)) {
        say(err, "Unable to write to " + *options.excludedfile);
        if (status == 0) status = 1;
    }
    if (excluded != nullptr && std::fclose(excluded) != 0 && status == 0) {
        say(err, "Unable to write to " + *options.excludedfile);
        status = 1;
    }
    if (status == 0 && !options.quiet) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        std::fprintf(err, "End of searching! It took %s. Found %lld addresses.\n",
                     elapsedtext(ms.count()).c_str(), static_cast<long long>(harvest.kept()));
    }
    return status;
}

}  // namespace pellacot::cli
