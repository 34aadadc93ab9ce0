// Columns of a list as wide as their headings and their texts, so no cell is cut short: a list
// wider than its columns gives the rest to the last column; columns wider than the list scroll.
#pragma once

#include <span>

class QTreeView;

namespace cvd::ui {

// What the last column of a list shows besides the rest of the list's width.
enum class LastColumn {
  FitsItsTexts,    // its heading and texts, as every other column
  FitsItsHeading,  // its heading only: long texts there are read elsewhere (a tooltip, a dialog)
};

// The width, in pixels, that shows a column's heading and every text it holds.
int ColumnTextWidth(const QTreeView& view, int column);

// Gives each column of `view` at least its least width (pixels; `leastWidths` may be shorter than
// the columns, 0 stands for none) and what its texts need; the last column also takes what the
// others leave of the list.
void FitColumnsToTexts(QTreeView& view, std::span<const int> leastWidths = {},
                       LastColumn last = LastColumn::FitsItsTexts);

}  // namespace cvd::ui
