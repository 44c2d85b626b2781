/*
 * Shared, non-virtual parts of the desktop interface: the caption of each box kind, the test of a
 * file name against a dialog's blank-separated patterns, and the text shown when nothing opens a
 * target. shellopen ties them together, calling the implementation's launch and, only when it
 * returns false, its messagebox.
 */
#include "common/desktop.hpp"

#include "platform/fspath.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace pellacot {

// The plain kind breaks out of the switch and falls through to the program's title.
std::string boxcaption(BoxKind kind) {
    switch (kind) {
        case BoxKind::warning:
            return "Warning";
        case BoxKind::error:
            return "Error";
        case BoxKind::information:
            return "Information";
        case BoxKind::confirmation:
            return "Confirm";
        case BoxKind::plain:
            break;
    }
    return programtitle;
}

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// '*' and '?' against the whole name, by the usual backtracking on the
// last star: linear for the short patterns of a dialog.
bool matchesglob(std::string_view name, std::string_view glob) {
    // star is the place of the last '*' seen, and resume is the name position it has swallowed up
    // to. On a mismatch the star takes one more character and matching restarts after it. For
    // a.txt against *.TXT: the star first takes nothing, '.' fails against 'a', the star then
    // takes 'a', and the rest matches without regard to case.
    std::size_t n = 0, g = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (g < glob.size() && (glob[g] == '?' || (glob[g] != '*' && lower(glob[g]) == lower(name[n])))) {
            ++n;
            ++g;
        } else if (g < glob.size() && glob[g] == '*') {
            star = g++;
            resume = n;
        } else if (star != std::string_view::npos) {
            g = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (g < glob.size() && glob[g] == '*') ++g;
    return g == glob.size();
}

}  // namespace

bool matchesfilepatterns(std::string_view name, std::string_view patterns) {
    std::size_t at = 0;
    while (at < patterns.size()) {
        const std::size_t end = std::min(patterns.find(' ', at), patterns.size());
        const std::string_view glob = patterns.substr(at, end - at);
        at = end + 1;
        if (glob.empty()) continue;
        // The search starts at index 1, so a name with only a leading dot (.profile) still counts
        // as having no extension.
        if (glob == "*.") {
            if (name.find('.', 1) == std::string_view::npos) return true;
            continue;
        }
        if (matchesglob(name, glob)) return true;
    }
    return false;
}

std::string cannotopentext(const std::string& target) {
    const bool web = target.starts_with("http://") || target.starts_with("https://");
    std::string where = target;
    if (!web) {
        std::error_code error;
        // A path that cannot be made absolute is shown as it was given.
        const auto full = std::filesystem::absolute(platform::fspath(target), error);
        if (!error) where = platform::utf8of(full);
    }
    return std::string("No program on this system could open ") + (web ? "the web address" : "the file") +
           ". You can open it yourself:\n" + where;
}

void Desktop::shellopen(const std::string& target) {
    if (!launch(target)) messagebox(BoxKind::information, Buttons::ok, cannotopentext(target));
}

}  // namespace pellacot
