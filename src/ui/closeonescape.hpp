#pragma once
// The forms' Escape key: closes the form and swallows the key.

#include <functional>

namespace pellacot {

// Closes a form when the key is Escape and swallows the key (sets it to NUL).
inline void closeonescape(const std::function<void()>& closeform, char& key) {
    if (key != 27) return;
    key = '\0';
    closeform();
}

}  // namespace pellacot
