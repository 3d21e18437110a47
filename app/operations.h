#pragma once

#include "store/data_files.h"
#include "track/track_port.h"
#include "track/signal.h"
#include "window/frm_main.h"

namespace app {

// The four operations of the window's buttons, bound to the program's one
// port and to the data files of the working directory.
window::Operations MakeOperations(track::TrackPort& port, track::Signal& signal,
                                  const store::DataFolder& folder);

}  // namespace app
