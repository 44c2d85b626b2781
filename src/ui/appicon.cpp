#include "ui/appicon.hpp"

#include <QFile>

namespace pellacot {

QIcon applicationicon() {
    static const char* const path = ":/icons/pellacot.png";
    if (!QFile::exists(path)) return {};
    return QIcon(path);
}

}  // namespace pellacot
