#include "cli/options.hpp"

#include "common/strings.hpp"
#include "engine/contactstage.hpp"
#include "engine/job.hpp"
#include "output/exportformat.hpp"

#include <getopt.h>
#include <algorithm>

namespace pellacot::cli {

const char* const usageline = "usage: pellacot-cli [OPTIONS] -o OUTPUT MAILBOX...";

const char* const helptext =
    "usage: pellacot-cli [OPTIONS] -o OUTPUT MAILBOX...\n"
    "Collects the e-mail addresses between < and > in mail folder files (*.dbx or any\n"
    "file) into one output file. A MAILBOX that is a folder stands for the *.dbx files in it\n"
    "(with --contacts: a Maildir, an Outlook Express store, a Thunderbird profile or a\n"
    "folder of message files); - reads standard input.\n"
    "\n"
    "  -o, --output FILE      the output file (a regular file or /dev/null); - writes standard output\n"
    "  -y, --overwrite        replace an existing output (and --excluded) file\n"
    "  -f, --filter FILE      use this filter file (.flt) instead of the default filter\n"
    "      --item TEXT        add an item to the specific items and switch them on (repeatable)\n"
    "      --no-doubles       switch the doubles filter off\n"
    "      --longer N         length limit N and switch it on\n"
    "      --no-longer        switch the length limit off\n"
    "      --no-header        no \"E-mail Address\" header line (txt format)\n"
    "      --separator CODE   separator code (\"13&10\" default, \"44\" comma, \"\" nothing) (txt format)\n"
    "      --csv              comma-separated values: the separator is \"13&10\" whatever --separator says\n"
    "      --excluded FILE    also write the excluded addresses, one per line\n"
    "      --known BOOK       leave out the addresses of this address book (repeatable): a vCard\n"
    "                         file or folder, a CSV export (Thunderbird, Google, Outlook), mutt\n"
    "                         aliases, an abook addressbook or a list of addresses\n"
    "  -c, --contacts         read the messages (.dbx by its structure, .pst/.ost, .msg, mbox,\n"
    "                         Maildir, .eml, .emlx): the addresses of the address headers with\n"
    "                         their names\n"
    "  -b, --bodies           with --contacts, also addresses in the message texts\n"
    "  -p, --people           only the people the archive's owner corresponds with: those the\n"
    "                         owner wrote to, and those who wrote to the owner themselves (no\n"
    "                         robots, lists or strangers); most messages first (implies --contacts)\n"
    "      --me ADDRESS       an address of the archive's owner (repeatable); without it the\n"
    "                         owner is found in the messages (Sent folders, else the mail)\n"
    "      --sort ORDER       contacts by count (most messages first), recent, name or address\n"
    "                         (default: as first found; --people: count)\n"
    "      --min-messages N   only contacts named in at least N messages\n"
    "      --after DATE       only contacts with a message on or after DATE (YYYY-MM-DD, UTC)\n"
    "      --before DATE      only contacts with a message before DATE (YYYY-MM-DD, UTC)\n"
    "  -F, --format FORMAT    txt (default), lines, vcard, vdir (OUTPUT is a folder, one card a\n"
    "                         file), csv-thunderbird, csv-google, csv-outlook, mutt, abook, json\n"
    "  -0, --null             addresses separated by NUL bytes (no header)\n"
    "  -j, --jobs N           scan on N threads (default: the number of cores)\n"
    "  -q, --quiet            no progress and no summary\n"
    "  -h, --help             this text\n"
    "  -V, --version          the version\n"
    "\n"
    "The default filter: specific items off, doubles on, longer than 35 characters excluded\n"
    "(reading messages, only with --longer or a filter file that says so).\n"
    "Exit status: 0 done (also when the reader of standard output went away), 1 a failure\n"
    "(message on stderr), 2 bad usage, 129 hung up (SIGHUP), 130 interrupted (SIGINT),\n"
    "143 terminated (SIGTERM).\n";

const std::vector<std::string>& formatnames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all = {"txt"};
        for (const ExportFormat format : exportformats()) all.emplace_back(exportformatname(format));
        return all;
    }();
    return names;
}

namespace {

enum LongOnly : int {
    itemoption = 256,
    nodoublesoption,
    longeroption,
    nolongeroption,
    noheaderoption,
    separatoroption,
    csvoption,
    excludedoption,
    knownoption,
    meoption,
    sortoption,
    minmessagesoption,
    afteroption,
    beforeoption,
};

const option longoptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"overwrite", no_argument, nullptr, 'y'},
    {"filter", required_argument, nullptr, 'f'},
    {"item", required_argument, nullptr, itemoption},
    {"no-doubles", no_argument, nullptr, nodoublesoption},
    {"longer", required_argument, nullptr, longeroption},
    {"no-longer", no_argument, nullptr, nolongeroption},
    {"no-header", no_argument, nullptr, noheaderoption},
    {"separator", required_argument, nullptr, separatoroption},
    {"csv", no_argument, nullptr, csvoption},
    {"excluded", required_argument, nullptr, excludedoption},
    {"known", required_argument, nullptr, knownoption},
    {"contacts", no_argument, nullptr, 'c'},
    {"bodies", no_argument, nullptr, 'b'},
    {"people", no_argument, nullptr, 'p'},
    {"me", required_argument, nullptr, meoption},
    {"sort", required_argument, nullptr, sortoption},
    {"min-messages", required_argument, nullptr, minmessagesoption},
    {"after", required_argument, nullptr, afteroption},
    {"before", required_argument, nullptr, beforeoption},
    {"format", required_argument, nullptr, 'F'},
    {"null", no_argument, nullptr, '0'},
    {"jobs", required_argument, nullptr, 'j'},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Leading ':' so that a missing value comes back as ':' rather than '?'.
const char* const shortoptions = ":o:yf:cbpF:0j:qhV";

std::string optionname(int code, const char* written) {
    if (code > 0 && code < 256) return std::string("-") + static_cast<char>(code);
    for (const option* o = longoptions; o->name != nullptr; ++o)
        if (o->val == code) return std::string("--") + o->name;
    return written != nullptr ? written : "?";
}

}  // namespace

std::variant<Parsed, UsageError> parseoptions(const std::vector<std::string>& args) {
    Parsed parsed;
    Options& o = parsed.options;

    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.emplace_back("pellacot-cli");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    // getopt keeps its place in globals: start afresh for every parse.
    optind = 0;
    opterr = 0;
    for (;;) {
        int index = -1;
        const int code = ::getopt_long(argc, argv.data(), shortoptions, longoptions, &index);
        if (code == -1) break;
        const std::string value = optarg != nullptr ? optarg : "";
        switch (code) {
            case 'o':
                o.output = value;
                break;
            case 'y':
                o.overwrite = true;
                break;
            case 'f':
                o.filterfile = value;
                break;
            case itemoption:
                o.changes.push_back({FilterChange::item, value});
                break;
            case nodoublesoption:
                o.changes.push_back({FilterChange::nodoubles, {}});
                break;
            case longeroption:
                if (!parsedecimal(value))
                    return UsageError{"option --longer needs a whole number, not \"" + cuttext(value) + "\""};
                o.changes.push_back({FilterChange::longer, value});
                break;
            case nolongeroption:
                o.changes.push_back({FilterChange::nolonger, {}});
                break;
            case noheaderoption:
                o.header = false;
                break;
            case separatoroption:
                o.separator = value;
                break;
            case csvoption:
                o.csv = true;
                break;
            case excludedoption:
                o.excludedfile = value;
                break;
            case knownoption:
                o.known.push_back(value);
                break;
            case 'c':
                o.contacts = true;
                break;
            case 'b':
                o.bodies = true;
                break;
            case 'p':
                o.people = true;
                o.contacts = true;
                break;
            case meoption: {
                std::string error;
                const auto addresses = parseowneraddresses(value, error);
                if (!addresses || addresses->empty())
                    return UsageError{"option --me needs an e-mail address" +
                                      (error.empty() ? "" : ": " + error)};
                o.me.insert(o.me.end(), addresses->begin(), addresses->end());
                break;
            }
            case sortoption: {
                o.order = parsecontactorder(value);
                if (!o.order) {
                    std::string list;
                    for (const auto& name : contactordernames()) list += (list.empty() ? "" : ", ") + name;
                    return UsageError{"unknown order \"" + cuttext(value) + "\"; one of: " + list};
                }
                break;
            }
            case minmessagesoption: {
                const auto n = parsedecimal(value);
                if (!n || *n < 0)
                    return UsageError{"option --min-messages needs a whole number, not \"" + cuttext(value) +
                                      "\""};
                o.limits.minmessages = *n;
                break;
            }
            case afteroption:
            case beforeoption: {
                const auto day = parseday(value);
                if (!day)
                    return UsageError{"option " + optionname(code, nullptr) +
                                      " needs a date as YYYY-MM-DD, not \"" + cuttext(value) + "\""};
                (code == afteroption ? o.limits.after : o.limits.before) = *day;
                break;
            }
            case 'F': {
                const auto& names = formatnames();
                if (std::find(names.begin(), names.end(), value) == names.end()) {
                    std::string list;
                    for (const auto& name : names) list += (list.empty() ? "" : ", ") + name;
                    return UsageError{"unknown format \"" + cuttext(value) + "\"; one of: " + list};
                }
                o.format = value;
                break;
            }
            case '0':
                o.null = true;
                break;
            case 'j': {
                const auto jobs = parsedecimal(value);
                if (!jobs || *jobs < 1 || *jobs > 1024)
                    return UsageError{"option --jobs needs a number from 1 to 1024, not \"" + cuttext(value) +
                                      "\""};
                o.jobs = static_cast<unsigned>(*jobs);
                break;
            }
            case 'q':
                o.quiet = true;
                break;
            case 'h':
                parsed.action = Action::help;
                return parsed;
            case 'V':
                parsed.action = Action::version;
                return parsed;
            case ':':
                return UsageError{"option " + optionname(optopt, argv[optind - 1]) + " needs a value"};
            default:
                if (optopt != 0 && optopt < 256)
                    return UsageError{"unknown option -" + std::string(1, static_cast<char>(optopt))};
                return UsageError{"unknown option " + cuttext(argv[optind - 1])};
        }
    }
    for (int i = optind; i < argc; ++i) o.mailboxes.emplace_back(argv[i]);

    if (o.output.empty()) return UsageError{"the output file is missing (-o FILE)"};
    if (o.mailboxes.empty()) return UsageError{"no mailbox file given"};
    if (std::count(o.mailboxes.begin(), o.mailboxes.end(), "-") > 1)
        return UsageError{"standard input (-) can be read only once"};
    if (o.bodies && !o.contacts) return UsageError{"--bodies reads message texts: give --contacts too"};
    if (!o.contacts && (!o.me.empty() || o.order || o.limits.any()))
        return UsageError{
            "--me, --sort, --min-messages, --after and --before are about contacts: give --contacts "
            "or --people too"};
    return parsed;
}

}  // namespace pellacot::cli
