// SPDX-License-Identifier: GPL-3.0-or-later
// The readers of loco1.txt and freq.txt over any file content: each either
// reads its values or throws a FileError, and never changes the file.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "store/data_files.h"
#include "system/file_error.h"

namespace {

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "quendra-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

template <typename Read>
void ReadOrRefuse(const char* name, const std::string& bytes, Read read) {
  const auto path = Folder() / name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  try {
    read();
  } catch (const sys::FileError&) {
  }
  if (Contents(path) != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const store::DataFolder files(Folder());
  ReadOrRefuse(store::kAddressFile, bytes, [&] { files.ReadAddressCells(); });
  ReadOrRefuse(store::kDelayCountFile, bytes, [&] {
    const double count = files.ReadDelayCount();
    if (!(count > -1e16 && count < 1e16)) std::abort();
  });
  return 0;
}
