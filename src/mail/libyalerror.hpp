#pragma once
// The error object of libpff and libolecf (they share their error API): held
// for one call at a time and freed with it, and told as the innermost
// message, which says what was wrong with the file, without the name of the
// function that found it.

#include <cstddef>
#include <string>

namespace pellacot::mail {

// The first line of an error text, without the "function: " in front of it
// and the full stop after it.
inline std::string errorline(const char* text) {
    std::string line(text);
    line = line.substr(0, line.find('\n'));
    if (const auto colon = line.find(": "); colon != std::string::npos && line.find(' ') > colon)
        line.erase(0, colon + 2);
    while (!line.empty() && (line.back() == '.' || line.back() == ' ')) line.pop_back();
    return line;
}

template <typename ErrorT, auto freeerror, auto backtracesprint, auto sprint>
class LibraryError {
public:
    LibraryError() = default;
    LibraryError(const LibraryError&) = delete;
    LibraryError& operator=(const LibraryError&) = delete;
    ~LibraryError() { reset(); }
    ErrorT** out() {
        reset();
        return &error_;
    }
    void reset() {
        if (error_ != nullptr) freeerror(&error_);
    }
    std::string text() const {
        if (error_ == nullptr) return "unknown error";
        char buffer[2048] = {};
        if (backtracesprint(error_, buffer, sizeof buffer) <= 0 && sprint(error_, buffer, sizeof buffer) <= 0)
            return "unknown error";
        return errorline(buffer);
    }

private:
    ErrorT* error_ = nullptr;
};

}  // namespace pellacot::mail
