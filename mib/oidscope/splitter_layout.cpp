/*
 * Takes or refuses each splitter move as a pair: both sizes are tested before either is stored, so
 * a refusal leaves no half-changed layout.
 */
#include "mib/oidscope/splitter_layout.h"

namespace cvd::oidscope {

bool SplitterLayout::moveHorizontal(int modulesHeight, int errorsHeight) {
  // A size equal to its limit passes: 870 with 1500 is kept, 869 with 1500 is refused.
  if (modulesHeight < kMinModulesHeight || errorsHeight < kMinErrorsHeight) return false;
  sizes_.modulesHeight = modulesHeight;
  sizes_.errorsHeight = errorsHeight;
  return true;
}

bool SplitterLayout::moveVertical(int modulesWidth, int detailsWidth) {
  if (modulesWidth < kMinListWidth || detailsWidth < kMinListWidth) return false;
  sizes_.modulesWidth = modulesWidth;
  sizes_.detailsWidth = detailsWidth;
  return true;
}

}  // namespace cvd::oidscope
