// Where the Options page puts its controls for a page of a given size: three rows of label,
// path field and "Browse..." button, the "Overwrite incoming" box under the first field, the
// port under the log row and "Save settings on exit" at the bottom. The fields take two thirds
// of the page's width.
#pragma once

#include <array>

namespace cvd::tftp {

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Box&) const = default;
};

struct OptionsRow {
  Box label, field, browse;
  bool operator==(const OptionsRow&) const = default;
};

struct OptionsGeometry {
  std::array<OptionsRow, 3> rows;  // incoming, outgoing, log
  Box overwrite, saveOnExit;
  Box portLabel, portField;
  bool operator==(const OptionsGeometry&) const = default;
};

// Sizes of the texts that size their controls, in pixels.
struct OptionsTextSizes {
  std::array<int, 3> labelWidths;
  int labelHeight;
  int overwriteWidth, saveOnExitWidth, checkHeight;
  int portLabelWidth;
};

OptionsGeometry LayOutOptions(int width, int height, const OptionsTextSizes& texts);

}  // namespace cvd::tftp
