#pragma once
// Command-line options of pellacot-cli.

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
    std::string output;
    bool overwrite = false;
    std::optional<std::string> filterfile;
    std::vector<FilterChange> changes;
    bool header = true;
    std::string separator = "13&10";
    bool csv = false;
    std::optional<std::string> excludedfile;
    bool quiet = false;
    std::vector<std::string> mailboxes;
};

enum class Action { run, help, version };

struct Parsed {
    Action action = Action::run;
    Options options;
};

struct UsageError {
    std::string message;
};

// Parses argv[1..]; a usage error says what was wrong.
std::variant<Parsed, UsageError> parseoptions(const std::vector<std::string>& args);

extern const char* const usageline;
extern const char* const helptext;

}  // namespace pellacot::cli
