#pragma once
// SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C in it) act
// on the window as its close box does: a run is cancelled, the settings are
// saved and the program ends, rather than dying with a temporary file left
// behind and the settings unsaved.

class QWidget;

namespace pellacot {

// The handlers only note the signal; the window closes from the event loop
// (which keeps running during a run). Call once, with the main window.
void closeonsignals(QWidget* window);

}  // namespace pellacot
