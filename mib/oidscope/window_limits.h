// The least sizes of the main window and of its lists, in twips. The two splitters (the
// horizontal one between the upper lists and Compile Errors, the vertical one between Modules
// and Details) refuse a move that would make a list smaller than its limit, so the layout stays
// as it was; the window itself is never smaller than its minimum size.
#pragma once

namespace cvd::oidscope {

inline constexpr int kMinWindowWidth = 6000;
inline constexpr int kMinWindowHeight = 4500;
inline constexpr int kMinModulesHeight = 870;
inline constexpr int kMinErrorsHeight = 1500;
inline constexpr int kMinListWidth = 1500;

}  // namespace cvd::oidscope
