#include "store/system/file_error.h"

#include <system_error>

namespace store {

std::string DescribeFile(const std::filesystem::path& path) {
  std::error_code ignored;
  const auto absolute = std::filesystem::absolute(path, ignored);
  const auto folder = absolute.parent_path().string();
  return "« " + path.filename().string() + " » (dans " + (folder.empty() ? "." : folder) + ")";
}

}  // namespace store
