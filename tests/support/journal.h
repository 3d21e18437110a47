// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// One list, in order, of what the recorders of a test saw ("packet 18 ...",
// "write 0 x1", "message Programmation effectuée"), so that a test can
// check that one thing came before another across the track and the window.
struct Journal {
  std::vector<std::string> entries;
  void Add(std::string entry) { entries.push_back(std::move(entry)); }
};

}  // namespace testing_support
