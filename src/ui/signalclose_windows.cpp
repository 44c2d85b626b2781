#include "ui/signalclose.hpp"

namespace pellacot {

// The window program has no console on Windows: no Ctrl+C, Ctrl+Break or
// closed console window reaches it, and there are no such signals to send it.
// Logging off or shutting down asks it through the window system instead,
// which Qt delivers as the close event the close box gives.
void closeonsignals(QWidget*) {}

}  // namespace pellacot
