#pragma once
// pellacot-cli's options parsed and run in this process, with what it
// prints on stderr captured.

#include "cli/harvestcli.hpp"
#include "cli/options.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

namespace pellacot::testing {

// The options of a command line that must parse (a failure of the test when not).
inline cli::Options parseok(const std::vector<std::string>& args) {
    const auto parsed = cli::parseoptions(args);
    EXPECT_TRUE(std::holds_alternative<cli::Parsed>(parsed))
        << (std::holds_alternative<cli::UsageError>(parsed) ? std::get<cli::UsageError>(parsed).message : "");
    return std::holds_alternative<cli::Parsed>(parsed) ? std::get<cli::Parsed>(parsed).options
                                                       : cli::Options{};
}

struct CliRun {
    int status;
    std::string err;
};

// Runs harvest with stderr captured into a string.
inline CliRun runcli(const std::vector<std::string>& args) {
    const cli::Options options = parseok(args);
    std::FILE* err = std::tmpfile();
    if (err == nullptr) return {-1, "no temporary file for stderr"};
    const int status = cli::harvest(options, err, false);
    std::rewind(err);
    std::string text;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, err)) text.append(buffer, n);
    std::fclose(err);
    return {status, text};
}

}  // namespace pellacot::testing
