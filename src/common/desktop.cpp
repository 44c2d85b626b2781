#include "common/desktop.hpp"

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

}  // namespace pellacot
