// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/system/file_error.h"

#include <system_error>

namespace store {

std::string DescribeFile(const std::filesystem::path& path) {
  std::error_code ignored;
  const auto absolute = std::filesystem::absolute(path, ignored);
  const auto folder = absolute.parent_path().string();
  return "« " + path.filename().string() + " » (dans " + (folder.empty() ? "." : folder) + ")";
}

std::string Printable(std::string_view text) {
  std::string shown;
  for (const char c : text.substr(0, 40)) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte < 0x20 || byte == 0x7f ? '?' : c;
  }
  if (text.size() > 40) shown += "…";
  return shown;
}

}  // namespace store
