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

// Writes `text` to one of the kernel's settings files (/sys) that is
// already there; never creates a file, so no other file can be written in
// its place. Answers whether the kernel took it all: a setting the user may
// not change is refused with EACCES or EPERM.
bool WriteKernelSetting(const std::filesystem::path& file, const std::string& text);

}  // namespace sys
