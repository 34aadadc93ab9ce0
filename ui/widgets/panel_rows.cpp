/*
 * Lays out panels in two steps: PlacePanels settles rows and horizontal positions from plain
 * numbers, and arrange adds the row heights and moves the items. Qt asks heightForWidth for the
 * height at a given width and calls setGeometry to place the panels; both go through arrange, so
 * measuring and placing agree. Items that report themselves empty, such as hidden widgets, take no
 * space.
 */
#include "ui/widgets/panel_rows.h"

#include <QStatusBar>
#include <QWidget>
#include <algorithm>

namespace cvd::ui {

namespace {

// Pixels between two rows of panels.
constexpr int kRowGap = 2;

}  // namespace

// Fills rows greedily from the left. With width 120, spacing 6 and three panels of 50, the first
// two stand at 0 and 56; the third would end at 162, so it opens row 1 at 0.
std::vector<PanelPlace> PlacePanels(std::span<const PanelSpan> panels, int width, int spacing) {
  std::vector<PanelPlace> places(panels.size());
  std::size_t first = 0;  // the first panel of the row being filled
  int row = 0;
  int left = 0;
  // Here left already counts a gap after the row's last panel, so one spacing is added back. In
  // the example above left is 112 and the spare width is 120 - 112 + 6 = 14.
  auto closeRow = [&](std::size_t end) {
    // The row's spare width goes to its stretching panels, the last of them takes the rest.
    int spare = width - left + spacing;
    std::vector<std::size_t> stretching;
    for (std::size_t i = first; i < end; ++i)
      if (panels[i].stretches) stretching.push_back(i);
    // A panel wider than the bar makes the spare width negative; it is left as it is, not shrunk.
    if (spare <= 0 || stretching.empty()) return;
    int shift = 0;
    for (std::size_t i = first; i < end; ++i) {
      // A panel moves right by what the stretching panels before it have gained.
      places[i].left += shift;
      if (!panels[i].stretches) continue;
      int share = spare / static_cast<int>(stretching.size());
      // Integer division may leave pixels over: a spare width of 15 for two panels gives 7 and
      // then 15 - 7 = 8, so the row ends flush with the bar.
      if (i == stretching.back()) share = spare - share * static_cast<int>(stretching.size() - 1);
      places[i].width += share;
      shift += share;
    }
  };
  for (std::size_t i = 0; i < panels.size(); ++i) {
    // The first panel of a row is placed even when it is too wide; without the i > first test an
    // empty row would come before it.
    if (i > first && left + panels[i].width > width) {
      closeRow(i);
      first = i;
      ++row;
      left = 0;
    }
    places[i] = {row, left, panels[i].width};
    left += panels[i].width + spacing;
  }
  // The loop closes a row when the next one starts, so the last row is still open here. With no
  // panels this does nothing.
  closeRow(panels.size());
  return places;
}

PanelRowsLayout::PanelRowsLayout(QWidget* parent, int spacing) : QLayout(parent) {
  setSpacing(spacing);
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items and must delete them itself; takeAt returns null once the list is
// empty, which ends the loop.
PanelRowsLayout::~PanelRowsLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void PanelRowsLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* PanelRowsLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* PanelRowsLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// The height of 0 is harmless, as arrange reads just the width and the origin when it measures.
int PanelRowsLayout::heightForWidth(int width) const { return arrange({0, 0, width, 0}, false); }

QSize PanelRowsLayout::sizeHint() const {
  // Every panel on one row.
  int width = 0;
  int height = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    width += (width ? spacing() : 0) + item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize PanelRowsLayout::minimumSize() const {
  // The widest panel alone on its row; the rows below come from heightForWidth.
  QSize least;
  for (QLayoutItem* item : items_)
    if (!item->isEmpty()) least = least.expandedTo(item->sizeHint());
  const QMargins m = contentsMargins();
  return least + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void PanelRowsLayout::setGeometry(const QRect& rect) {
  // The base class records the rectangle that geometry() reports.
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int PanelRowsLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  std::vector<QLayoutItem*> shown;
  std::vector<PanelSpan> spans;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    shown.push_back(item);
    spans.push_back({item->sizeHint().width(),
                     static_cast<bool>(item->expandingDirections() & Qt::Horizontal)});
  }
  const std::vector<PanelPlace> places = PlacePanels(spans, area.width(), spacing());
  std::vector<int> heights;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto row = static_cast<std::size_t>(places[i].row);
    // Rows are numbered from 0 without gaps, so the list grows by one whenever a new row appears.
    if (heights.size() <= row) heights.resize(row + 1, 0);
    heights[row] = std::max(heights[row], shown[i]->sizeHint().height());
  }
  std::vector<int> tops(heights.size(), area.top());
  for (std::size_t row = 1; row < heights.size(); ++row)
    tops[row] = tops[row - 1] + heights[row - 1] + kRowGap;
  if (apply)
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const auto row = static_cast<std::size_t>(places[i].row);
      // Each panel gets the full height of its row, so shorter ones line up with the tallest.
      shown[i]->setGeometry(
          {area.left() + places[i].left, tops[row], places[i].width, heights[row]});
    }
  // With no panel shown there is no last row to read, and the height is that of the margins.
  if (heights.empty()) return contentsMargins().top() + contentsMargins().bottom();
  return tops.back() + heights.back() - area.top() + contentsMargins().top() +
         contentsMargins().bottom();
}

// The bar owns the strip and the strip owns the layout, so the returned reference is valid as long
// as the strip lives.
PanelRowsLayout& AddPanelRows(QStatusBar& bar, const char* name) {
  auto* strip = new QWidget(&bar);
  strip->setObjectName(name);
  auto* rows = new PanelRowsLayout(strip);
  bar.addWidget(strip, 1);
  bar.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return *rows;
}

}  // namespace cvd::ui
