// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sys {

// The first line of one of the kernel's small files (/proc, /sys), without
// its newline; nothing when the file is not there, as on a kernel without
// the feature. Throws FileError, naming the file, when it is there but
// cannot be read.
std::optional<std::string> KernelFileLine(const std::filesystem::path& file);

}  // namespace sys
