// WindowCriteria: what a trap window or a report shows, as the criteria dialogs hand it to
// the window that asked (their public members after they have hidden themselves). The
// dialogs only collect it; the trap-list window applies it to each trap. A member at its
// "any" value (an empty text, -1) matches every trap.
#pragma once

#include <cstdint>
#include <string>

namespace cvd::console {

// LoadStatus: the dialog shows new, editable criteria, or a window's criteria read-only.
inline constexpr std::int32_t kLoadStatusNew = 11;
inline constexpr std::int32_t kLoadStatusReadOnly = 12;

struct WindowCriteria {
  // True from the moment the dialog loads until OK is pressed.
  bool bCancel = true;
  // The report's time range (frmSetReport only): UTC seconds since 1970, both inclusive.
  std::int32_t lStartTicks = 0;
  std::int32_t lEndTicks = 0;
  std::string CategoryMatch;
  std::string SourceStringMatch;
  std::int32_t GenericMatch = -1;   // SNMPv1 generic trap 0-6
  std::int32_t SeverityMatch = -1;  // console severity 0-5
  std::string EnterpriseNameMatch;
  std::string SpecificTrapNameMatch;
  std::string VariablesContentMatch;
  std::int32_t LoadStatus = kLoadStatusNew;

  bool operator==(const WindowCriteria&) const = default;
};

}  // namespace cvd::console
