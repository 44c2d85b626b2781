#include "common/desktop.hpp"

#include <filesystem>
#include <system_error>

namespace pellacot {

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

std::string cannotopentext(const std::string& target) {
    const bool web = target.starts_with("http://") || target.starts_with("https://");
    std::string where = target;
    if (!web) {
        std::error_code error;
        const auto full = std::filesystem::absolute(std::filesystem::path(target), error);
        if (!error) where = full.string();
    }
    return std::string("No program on this system could open ") + (web ? "the web address" : "the file") +
           ". You can open it yourself:\n" + where;
}

void Desktop::shellopen(const std::string& target) {
    if (!launch(target)) messagebox(BoxKind::information, Buttons::ok, cannotopentext(target));
}

}  // namespace pellacot
