// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/data_files.h"

#include <string_view>
#include <vector>

#include "system/file_access.h"
#include "system/file_error.h"
#include "system/number_text.h"

namespace store {
namespace {

constexpr int kAddressLines = 8;
constexpr OutputName kTraceName{"la trace", "trace.vcd"};

[[noreturn]] void ThrowBadItem(const std::filesystem::path& path, int line, std::string_view item,
                               sys::NumberStatus status) {
  const std::string why = status == sys::NumberStatus::kOutOfRange
                              ? "est hors des limites (" + sys::Int16Range() + ")"
                              : "n'est pas un nombre";
  throw sys::FileError(path.string(), 0,
                       "Le fichier " + sys::DescribeFile(path) + " est illisible : la ligne " +
                           std::to_string(line) + " (« " + sys::Printable(item) + " ») " + why +
                           ".");
}

// As many links as the kernel follows in one path before it gives up.
constexpr int kMostLinks = 40;

// Where a file opened at `path` would be created: through its folders'
// links, and through a link at its end too, which an open for writing
// follows even when the file it names is missing.
std::filesystem::path WhereCreated(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::path where = std::filesystem::absolute(path, ignored);
  for (int links = 0; links < kMostLinks && std::filesystem::is_symlink(where, ignored); ++links) {
    const std::filesystem::path target = std::filesystem::read_symlink(where, ignored);
    if (target.empty()) break;
    where = target.is_absolute() ? target : where.parent_path() / target;
  }
  return std::filesystem::weakly_canonical(where, ignored);
}

bool SameFile(const std::filesystem::path& left, const std::filesystem::path& right) {
  std::error_code ignored;
  if (std::filesystem::equivalent(left, right, ignored)) return true;
  // One of them does not exist yet: compare where each would be.
  return WhereCreated(left) == WhereCreated(right);
}

std::string WhatItKeeps(std::string_view file) {
  return file == kAddressFile ? "l'adresse de la loco" : "le compte q1 trouvé par l'étalonnage";
}

}  // namespace

DataFolder::DataFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

dcc::BitCells DataFolder::ReadAddressCells() const {
  const auto path = PathOf(kAddressFile);
  const std::vector<std::string> lines = sys::ReadFirstLines(path, kAddressLines);
  dcc::BitCells cells{};
  for (int i = 0; i < kAddressLines; ++i) {
    const sys::Int16Result cell = sys::ParseInt16(lines[i]);
    if (cell.status != sys::NumberStatus::kOk) ThrowBadItem(path, i + 1, lines[i], cell.status);
    cells[i] = cell.value;
  }
  return cells;
}

void DataFolder::WriteAddressCells(const dcc::BitCells& cells) const {
  sys::ReplaceFile(PathOf(kAddressFile), AddressFileText(cells), sys::ReadOnly::kRefuse);
}

void DataFolder::MakeAddressFileWritable() const { sys::MakeWritable(PathOf(kAddressFile)); }

double DataFolder::ReadDelayCount() const {
  const auto path = PathOf(kDelayCountFile);
  const std::string line = sys::ReadFirstLines(path, 1).front();
  const auto count = sys::ParseDecimal(line);
  if (!count) ThrowBadItem(path, 1, line, sys::NumberStatus::kNotANumber);
  return *count;
}

void DataFolder::WriteDelayCount(std::int64_t count) const {
  sys::ReplaceFile(PathOf(kDelayCountFile), DelayCountFileText(count), sys::ReadOnly::kOverwrite);
}

const char* DataFileAt(const DataFolder& folder, const std::filesystem::path& path) {
  for (const char* name : {kAddressFile, kDelayCountFile}) {
    if (SameFile(folder.PathOf(name), path)) return name;
  }
  return nullptr;
}

void RefuseTraceOverDataFile(const std::filesystem::path& trace) {
  RefuseDataFile(trace, kTraceName);
}

void RefuseDataFile(const std::filesystem::path& path, const OutputName& output,
                    const DataFolder& folder) {
  const char* file = DataFileAt(folder, path);
  if (file == nullptr) return;
  const std::string what(output.what);
  throw sys::InputError(path.string(), 0,
                        what + " ne peut pas être écrite dans « " + file +
                            " » : ce fichier garde " + WhatItKeeps(file) + ", que " + what +
                            " effacerait. Choisissez un autre nom, par exemple « " +
                            std::string(output.example) + " ».");
}

std::string AddressFileText(const dcc::BitCells& cells) {
  std::string text;
  for (const auto cell : cells) text += std::to_string(cell) + "\r\n";
  return text;
}

std::string DelayCountFileText(std::int64_t count) { return std::to_string(count) + "\r\n"; }

}  // namespace store
