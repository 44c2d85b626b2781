#pragma once
// Command-line options of pellacot-cli.

#include "engine/contactorder.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pellacot::cli {

// A filter change, applied after --filter in the order given.
struct FilterChange {
    enum Kind { item, nodoubles, longer, nolonger } kind;
    std::string value;
};

struct Options {
    std::string output;  // "-" is standard output
    bool overwrite = false;
    std::optional<std::string> filterfile;
    std::vector<FilterChange> changes;
    bool header = true;
    std::string separator = "13&10";
    bool csv = false;
    std::optional<std::string> excludedfile;
    std::vector<std::string> known;  // address books whose people are left out
    bool contacts = false;
    bool bodies = false;
    // People mode (implies contacts), the owner's addresses, the order and
    // the limits of the contacts given.
    bool people = false;
    std::vector<std::string> me;
    std::optional<ContactOrder> order;
    ContactLimits limits;
    std::string format = "txt";
    bool null = false;
    unsigned jobs = 0;  // 0: one per core
    bool quiet = false;
    std::vector<std::string> mailboxes;  // "-" is standard input
};

enum class Action { run, help, version };

struct Parsed {
    Action action = Action::run;
    Options options;
};

struct UsageError {
    std::string message;
};

// Parses argv[1..] with getopt_long: short options combine (-qy, -oFILE),
// long ones take --name=value or --name value, options and mailboxes mix,
// and "--" ends the options. A usage error says what was wrong.
std::variant<Parsed, UsageError> parseoptions(const std::vector<std::string>& args);

// The format names --format takes, in the order --help lists them.
const std::vector<std::string>& formatnames();

extern const char* const usageline;
extern const char* const helptext;

}  // namespace pellacot::cli
