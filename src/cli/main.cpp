#include "cli/harvestcli.hpp"
#include "cli/options.hpp"
#include "common/descriptors.hpp"

#include "platform/files.hpp"
#include "platform/process.hpp"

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
    const std::vector<std::string> args = pellacot::platform::commandarguments(argc, argv);
    const auto parsed = parseoptions(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::fprintf(stderr, "pellacot-cli: %s\n%s\nTry 'pellacot-cli --help' for more.\n",
                     error->message.c_str(), usageline);
        return 2;
    }
    const Parsed& p = std::get<Parsed>(parsed);
    if (p.action == Action::help) return printout(helptext);
    if (p.action == Action::version) return printout("pellacot-cli " PELLACOT_VERSION "\n");
    const bool progress =
        !p.options.quiet && pellacot::platform::isterminal(pellacot::platform::standarderror);
    return harvest(p.options, stderr, progress);
}
