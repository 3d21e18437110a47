// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/check_words.h"

namespace app {

// quendra --check: records this machine's stalls as the signal's thread
// would meet them, with a progress line on stderr, then prints the report
// (check::ReportText, or check::ReportJson with --json) on stdout and
// writes the picture and the profile asked for. No window, no port, no
// track: it runs where there is no display. A file that could not be
// written, or that is loco1.txt or freq.txt, is refused before anything is
// measured. Returns the exit status:
// 0 for « bon » and « utilisable », 1 for « insuffisant », 2 when the check
// could not be made or its files not written (said on stderr).
int RunMachineCheck(const CheckOptions& options, char* programName);

}  // namespace app
