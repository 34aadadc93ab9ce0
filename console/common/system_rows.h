// The rows of the Systems window's list (lvDevices) as the main window and the Systems
// window read them: one enumeration of its columns, so that every reader counts them alike.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace cvd::console {

// Columns of lvDevices, counted from 0: the name, the address, then the counts of
// unacknowledged traps by severity, Critical first and Clear last.
enum SystemColumn : int {
  kColumnSystemName = 0,
  kColumnIpAddress = 1,
  kColumnCritical = 2,
  kColumnWarning = 3,
  kColumnMajor = 4,
  kColumnInformation = 5,
  kColumnMinor = 6,
  kColumnClear = 7,
};
inline constexpr int kFirstCountColumn = kColumnCritical;
inline constexpr int kSystemColumnCount = 8;
inline constexpr int kSeverityCount = 6;

// The severity code (0 Clear ... 5 Critical) whose count a count column shows.
constexpr int SeverityOfColumn(int column) { return kColumnClear - column; }
// The count column of a severity code 0..5.
constexpr int ColumnOfSeverity(int severity) { return kColumnClear - severity; }

struct SystemRow {
  std::string name;     // column 0
  std::string address;  // column 1
  // Columns 2 to 7 in column order: counts[column - kFirstCountColumn].
  std::array<std::int32_t, kSeverityCount> counts{};

  bool operator==(const SystemRow&) const = default;
};

}  // namespace cvd::console
