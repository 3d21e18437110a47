// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/check_words.h"
#include "track/track_options.h"

namespace app {

// quendra --check on a serial line (--port serial:DEVICE, --virtual-serial):
// the UART times the cells, so the machine's stalls do not reach the
// signal. For the check's seconds the line's signal streams idle packets
// with the track unpowered, its power line held off throughout, and the
// report (check::SerialLineText, or check::SerialLineJson with --json) says
// how late the writer came back against its margin and how often the queue
// ran dry. Returns the exit status as RunMachineCheck does; 2 also when the
// line cannot be opened (said on stderr).
int RunSerialLineCheck(const CheckOptions& options, const track::TrackOptions& track);

}  // namespace app
