// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/unprivileged.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_folder.h"

namespace testing_support {

std::string WhyPermissionsDoNotHold() {
  if (::geteuid() == 0) {
    return "runs as root, for whom every file is open: run as root with setpriv (util-linux) or "
           "runuser "
           "installed, so that the program runs itself again as nobody, or run it as an ordinary "
           "user";
  }
  TempFolder folder;
  folder.Write("closed", "x");
  const auto closed = folder / "closed";
  ::chmod(closed.c_str(), 0);
  const int fd = ::open(closed.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  ::close(fd);
  return "this user may open a file without read permission (CAP_DAC_OVERRIDE?): run the tests as "
         "a user "
         "without capabilities";
}

}  // namespace testing_support
