#pragma once
// pellacot-cli's run: the harvest job over one or more mailbox files into one
// output file, reported as lines on stderr.

#include "cli/options.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace pellacot::cli {

// Runs the harvest; messages go to err. progress: show the live progress line.
// Returns the exit status (0 done, 1 failure, 130 interrupted).
int harvest(const Options& options, std::FILE* err, bool progress);

}  // namespace pellacot::cli
