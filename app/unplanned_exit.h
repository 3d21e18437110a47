#pragma once

namespace app {

// Notes the window's own connection to the X server (when the window is on
// X), so that an unplanned end can tell the user the server went away. Call
// once the QApplication exists.
void WatchWindowDisplay();

// Said on standard error when exit() is called while the program runs, after
// the track has been cut: Qt ends the program that way when its X server
// goes away, and Xlib when a connection of its own breaks.
void ExplainUnplannedExit();

}  // namespace app
