#pragma once
// The program's icon, for the main window, the About box and anything else
// that shows it. Empty when the program was built without its icon resource.

#include <QIcon>

namespace pellacot {

QIcon applicationicon();

}  // namespace pellacot
