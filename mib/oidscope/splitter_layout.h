// The main window's two movable borders, in twips: the horizontal splitter between the upper
// lists (Modules, Details) and Compile Errors, the vertical one between Modules and Details.
// A move that would make a list smaller than its limit is refused whole, so the layout stays
// as it was; the window itself is never smaller than its minimum size.
#pragma once

namespace cvd::oidscope {

inline constexpr int kMinWindowWidth = 6000;
inline constexpr int kMinWindowHeight = 4500;
inline constexpr int kMinModulesHeight = 870;
inline constexpr int kMinErrorsHeight = 1500;
inline constexpr int kMinListWidth = 1500;

class SplitterLayout {
 public:
  // The sizes the window last laid out or a move left.
  struct Sizes {
    int modulesHeight = 0;  // the upper lists
    int errorsHeight = 0;
    int modulesWidth = 0;
    int detailsWidth = 0;
    bool operator==(const Sizes&) const = default;
  };

  void laidOut(const Sizes& sizes) { sizes_ = sizes; }
  const Sizes& sizes() const { return sizes_; }

  // The horizontal splitter moved so that the lists would have these heights: true and the
  // heights kept when both keep their limits, else false and nothing changes.
  bool moveHorizontal(int modulesHeight, int errorsHeight);
  // The vertical splitter, with the widths of Modules and Details.
  bool moveVertical(int modulesWidth, int detailsWidth);

 private:
  Sizes sizes_;
};

}  // namespace cvd::oidscope
