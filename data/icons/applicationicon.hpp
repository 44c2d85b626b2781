#pragma once
// The application icon, for the windows.

#include <QIcon>

namespace pellacot {

// Every size of the application icon (16 to 256 px), from the resources
// ":/icons/pellacot-<size>.png"; the window system picks the size it shows.
QIcon applicationicon();

}  // namespace pellacot
