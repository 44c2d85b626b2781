#pragma once
// Keeps an environment variable as it was before the test.

#include "support/systemfiles.hpp"

#include <cstdlib>
#include <optional>
#include <string>

namespace pellacot::testing {

class SavedEnv {
public:
    explicit SavedEnv(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) value_ = value;
    }
    ~SavedEnv() {
        if (value_)
            setenvironment(name_, *value_);
        else
            unsetenvironment(name_);
    }
    SavedEnv(const SavedEnv&) = delete;
    SavedEnv& operator=(const SavedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> value_;
};

}  // namespace pellacot::testing
