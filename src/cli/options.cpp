#include "cli/options.hpp"

#include "common/strings.hpp"

namespace pellacot::cli {

const char* const usageline = "usage: pellacot-cli [OPTIONS] -o OUTPUT MAILBOX...";

const char* const helptext =
    "usage: pellacot-cli [OPTIONS] -o OUTPUT MAILBOX...\n"
    "Collects the e-mail addresses between < and > in mail folder files (*.dbx or any\n"
    "file) into one output file. A MAILBOX that is a folder stands for the *.dbx files in it.\n"
    "\n"
    "  -o, --output FILE     the output file (required)\n"
    "  -y, --overwrite       replace an existing output file\n"
    "  -f, --filter FILE     use this filter file (.flt) instead of the default filter\n"
    "      --item TEXT       add an item to the specific items and switch them on (repeatable)\n"
    "      --no-doubles      switch the doubles filter off\n"
    "      --longer N        length limit N and switch it on\n"
    "      --no-longer       switch the length limit off\n"
    "      --no-header       no \"E-mail Address\" header line\n"
    "      --separator CODE  separator code (\"13&10\" default, \"44\" comma, \"\" nothing)\n"
    "      --csv             comma-separated values: the separator is \"13&10\" whatever --separator says\n"
    "      --excluded FILE   also write the excluded addresses, one per line, in the order excluded\n"
    "  -q, --quiet           no progress and no summary\n"
    "  -h, --help            this text\n"
    "      --version         the version\n"
    "\n"
    "The default filter: specific items off, doubles on, longer than 35 characters excluded.\n"
    "Exit status: 0 done, 1 a failure (message on stderr), 2 bad usage.\n";

std::variant<Parsed, UsageError> parseoptions(const std::vector<std::string>& args) {
    Parsed parsed;
    Options& o = parsed.options;
    bool onlymailboxes = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (onlymailboxes || arg.empty() || arg[0] != '-' || arg == "-") {
            o.mailboxes.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlymailboxes = true;
            continue;
        }
        // "--name=value" gives its value inline.
        std::optional<std::string> inlinevalue;
        if (arg.starts_with("--")) {
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                inlinevalue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        const auto value = [&](std::string& out) -> bool {
            if (inlinevalue) {
                out = *inlinevalue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        const auto flag = [&]() { return !inlinevalue.has_value(); };
        std::string v;
        if (arg == "-o" || arg == "--output") {
            if (!value(o.output)) return UsageError{"option " + arg + " needs a file"};
        } else if (arg == "-f" || arg == "--filter") {
            if (!value(v)) return UsageError{"option " + arg + " needs a file"};
            o.filterfile = v;
        } else if (arg == "--item") {
            if (!value(v)) return UsageError{"option --item needs a text"};
            o.changes.push_back({FilterChange::item, v});
        } else if (arg == "--longer") {
            if (!value(v)) return UsageError{"option --longer needs a number"};
            if (!parsedecimal(v))
                return UsageError{"option --longer needs a whole number, not \"" + v + "\""};
            o.changes.push_back({FilterChange::longer, v});
        } else if (arg == "--separator") {
            if (!value(o.separator)) return UsageError{"option --separator needs a code"};
        } else if (arg == "--excluded") {
            if (!value(v)) return UsageError{"option --excluded needs a file"};
            o.excludedfile = v;
        } else if ((arg == "-y" || arg == "--overwrite") && flag()) {
            o.overwrite = true;
        } else if (arg == "--no-doubles" && flag()) {
            o.changes.push_back({FilterChange::nodoubles, {}});
        } else if (arg == "--no-longer" && flag()) {
            o.changes.push_back({FilterChange::nolonger, {}});
        } else if (arg == "--no-header" && flag()) {
            o.header = false;
        } else if (arg == "--csv" && flag()) {
            o.csv = true;
        } else if ((arg == "-q" || arg == "--quiet") && flag()) {
            o.quiet = true;
        } else if ((arg == "-h" || arg == "--help") && flag()) {
            parsed.action = Action::help;
            return parsed;
        } else if (arg == "--version" && flag()) {
            parsed.action = Action::version;
            return parsed;
        } else {
            return UsageError{"unknown option " + args[i]};
        }
    }
    if (o.output.empty()) return UsageError{"the output file is missing (-o FILE)"};
    if (o.mailboxes.empty()) return UsageError{"no mailbox file given"};
    return parsed;
}

}  // namespace pellacot::cli
