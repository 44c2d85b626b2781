#include "cli/harvestcli.hpp"
#include "cli/options.hpp"

#include <unistd.h>
#include <cstdio>

int main(int argc, char** argv) {
    using namespace pellacot::cli;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = parseoptions(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::fprintf(stderr, "pellacot-cli: %s\n%s\nTry 'pellacot-cli --help' for more.\n",
                     error->message.c_str(), usageline);
        return 2;
    }
    const Parsed& p = std::get<Parsed>(parsed);
    if (p.action == Action::help) {
        std::fputs(helptext, stdout);
        return 0;
    }
    if (p.action == Action::version) {
        std::puts("pellacot-cli 2.1");
        return 0;
    }
    const bool progress = !p.options.quiet && ::isatty(STDERR_FILENO) == 1;
    return harvest(p.options, stderr, progress);
}
