// TrapRow: one row of a trap-list window (lvTraps), as the acknowledge command, the trap detail
// dialog and the print file read it. The list view's text, sub-items and their tags become
// named members; the time text is made once, when the row is added.
#pragma once

#include <cstdint>
#include <string>

namespace cvd::console {

// The trap-list columns, counted from 0; the last two carry no text.
enum TrapColumn : int {
  kColumnDateTime = 0,
  kColumnSource = 1,
  kColumnTrapName = 2,
  kColumnVariables = 3,
};
inline constexpr int kTrapColumnCount = 6;

// Images of imlSeverity: severity + 1, and kAnnotatedIcon more for a row with user notes.
inline constexpr int kAnnotatedIcon = 6;

struct TrapRow {
  std::string DateTime;         // text: local time of TrapTime
  std::string SourceName;       // sub-item 1
  std::string TrapName;         // sub-item 2
  std::string VarBinds;         // sub-item 3
  std::int32_t SequenceNumber;  // row tag
  std::int32_t TrapTime;        // tag of sub-item 1: UTC seconds since 1970
  std::string SourceIP;         // tag of sub-item 2
  std::int32_t Generic;         // tag of sub-item 3
  std::string TrapDescription;  // tag of sub-item 4 ("More Information")
  std::string TrapNotes;        // tag of sub-item 5 ("User Notes")
  int icon;                     // image of imlSeverity, 1 to 12
  bool selected;                // the row is part of the list's selection

  // The severity code the icon stands for, annotated or not.
  int severity() const { return icon > kAnnotatedIcon ? icon - 1 - kAnnotatedIcon : icon - 1; }
  bool operator==(const TrapRow&) const = default;
};

}  // namespace cvd::console
