#include "cli/harvestcli.hpp"
#include "cli/options.hpp"
#include "common/descriptors.hpp"

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Writes a text to standard output; a write that fails (a full disk, a
// closed pipe) is reported and makes the exit status 1.
int printout(const char* text) {
    errno = 0;
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "pellacot-cli: cannot write to standard output: %s\n",
                 errno != 0 ? std::strerror(errno) : "write error");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pellacot::cli;
    // Started with a standard descriptor closed (2>&-), a file opened later
    // would take its number and receive the messages meant for stderr.
    pellacot::claimstandarddescriptors();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = parseoptions(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::fprintf(stderr, "pellacot-cli: %s\n%s\nTry 'pellacot-cli --help' for more.\n",
                     error->message.c_str(), usageline);
        return 2;
    }
    const Parsed& p = std::get<Parsed>(parsed);
    if (p.action == Action::help) return printout(helptext);
    if (p.action == Action::version) return printout("pellacot-cli " PELLACOT_VERSION "\n");
    const bool progress = !p.options.quiet && ::isatty(STDERR_FILENO) == 1;
    return harvest(p.options, stderr, progress);
}
