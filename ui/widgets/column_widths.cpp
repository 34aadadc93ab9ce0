/*
 * Sizes the visible columns from left to right, each to the larger of its least width and what
 * ColumnTextWidth measures. The running sum of those widths decides how much of the viewport is
 * left for the last visible column.
 */
#include "ui/widgets/column_widths.h"

#include <QHeaderView>
#include <QTreeView>
#include <algorithm>

namespace cvd::ui {

int ColumnTextWidth(const QTreeView& view, int column) {
  // The item view's measure of the texts (the tree view keeps it to itself), and the heading's.
  const int texts = static_cast<const QAbstractItemView&>(view).sizeHintForColumn(column);
  const int heading = view.header()->isHidden() ? 0 : view.header()->sectionSizeHint(column);
  return std::max(texts, heading);
}

void FitColumnsToTexts(QTreeView& view, std::span<const int> leastWidths, LastColumn last) {
  QHeaderView& header = *view.header();
  // With Qt's own stretching on, the header would set the last column's width itself, over the one
  // worked out here.
  header.setStretchLastSection(false);
  const int count = header.count();
  // Found first, because trailing hidden columns must not receive the leftover width.
  int lastShown = -1;
  for (int column = 0; column < count; ++column)
    if (!header.isSectionHidden(column)) lastShown = column;
  int used = 0;
  for (int column = 0; column < count; ++column) {
    if (header.isSectionHidden(column)) continue;
    const int least = static_cast<std::size_t>(column) < leastWidths.size()
                          ? leastWidths[static_cast<std::size_t>(column)]
                          : 0;
    int width = std::max(least, column == lastShown && last == LastColumn::FitsItsHeading
                                    ? header.sectionSizeHint(column)
                                    : ColumnTextWidth(view, column));
    // In a viewport of 500 with 380 used, a last column that needs 90 gets 120; one that needs 150
    // keeps 150 and the list scrolls.
    if (column == lastShown) width = std::max(width, view.viewport()->width() - used);
    header.resizeSection(column, width);
    used += width;
  }
}

}  // namespace cvd::ui
