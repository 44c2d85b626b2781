#pragma once
// pellacot-cli's run: the window's run core (the same scanner, decisions and
// writers) over one or more mailbox files into one output file.

#include "cli/options.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace pellacot::cli {

// The files a list of mailbox arguments stands for: a file as it is, a folder
// as the files directly in it whose names end in ".dbx" (any letter case), in
// name order. Nothing, with a message, when an argument names nothing usable.
std::optional<std::vector<std::string>> expandmailboxes(const std::vector<std::string>& args,
                                                        std::string& error);

// Runs the harvest; messages go to err. progress: show the live progress line.
// Returns the exit status (0 done, 1 failure, 130 interrupted).
int harvest(const Options& options, std::FILE* err, bool progress);

}  // namespace pellacot::cli
