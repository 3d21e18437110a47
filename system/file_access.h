// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "system/errno_text.h"
#include "system/file_error.h"

namespace sys {

// Plain file access for the files the program reads and replaces (the data
// files, the check's profile and picture), with every failure thrown as a
// FileError that names the file, its folder and the cause in French.

// The first `count` lines of a file, without their line ends, blanks kept.
// A UTF-8 byte order mark before the first line is dropped. Reads no more of
// the file than it needs; refuses a file with fewer lines, a directory, and
// a line longer than any number could be.
std::vector<std::string> ReadFirstLines(const std::filesystem::path& path, int count);

// The whole file; refuses a directory.
std::string ReadWholeFile(const std::filesystem::path& path);

enum class ReadOnly { kRefuse, kOverwrite };

// Replaces the file whole with `text`, or leaves it as it was, and syncs the
// file and then its folder, so that once it returns the new file outlives a
// power cut. A folder that cannot be synced (opened for reading) throws a
// FileError that names it, though its file is already replaced. A link is
// followed, so the file it points to is replaced and the link stays. A file
// without the owner's write permission, or that this user may not write, is
// refused, or replaced with the owner's write permission given back, as
// `readOnly` says.
void ReplaceFile(const std::filesystem::path& path, std::string_view text, ReadOnly readOnly);

// Throws the FileError ReplaceFile (kRefuse) would for a file it could not
// replace, and writes nothing: a folder, a read-only file, a folder that
// is missing or where this user may not create a file (tried with a
// temporary file, removed at once). So a program can refuse a file name
// before the work whose result it is to hold.
void CheckReplaceable(const std::filesystem::path& path);

// Gives the owner write permission on an existing file.
void MakeWritable(const std::filesystem::path& path);

}  // namespace sys
