// Panels of a status bar laid out in rows: left to right while they fit the bar's width, and on
// a new row below when the next one does not, so a narrow window still shows every panel's text
// whole. A row's spare width goes to its panels that stretch (a status bar's spring).
#pragma once

#include <QLayout>
#include <QList>
#include <span>
#include <vector>

class QStatusBar;

namespace cvd::ui {

struct PanelSpan {
  int width = 0;
  bool stretches = false;
};

struct PanelPlace {
  int row = 0;
  int left = 0;
  int width = 0;
  bool operator==(const PanelPlace&) const = default;
};

// Where each panel goes in a bar `width` wide, `spacing` apart. A panel wider than the bar has a
// row of its own and keeps its width.
std::vector<PanelPlace> PlacePanels(std::span<const PanelSpan> panels, int width, int spacing);

class PanelRowsLayout : public QLayout {
 public:
  explicit PanelRowsLayout(QWidget* parent = nullptr, int spacing = 6);
  ~PanelRowsLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Lays the panels out in `rect` (only measures when `apply` is false); returns the height used.
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
};

// Gives `bar` one strip, named `name`, whose panels stand in rows across the bar's width, and
// lets the bar grow as tall as its rows; the window adds its panels to the returned layout.
PanelRowsLayout& AddPanelRows(QStatusBar& bar, const char* name);

}  // namespace cvd::ui
