// The least sizes of a two-pane splitter's panes, in twips, kept while the user drags its
// handle. A window gives each pane its limit and says what a drag past it does: the move is
// refused whole (the panes keep what they had), or the split stops at the limit. A drag limit,
// where a window has one, keeps the handle's band that far from either end while it moves.
#pragma once

#include <QList>
#include <QObject>
#include <utility>

class QSplitter;

namespace cvd::ui {

enum class PastLimit {
  Refuse,  // the panes keep the sizes they had before the move
  Stop,    // the split stops where the pane reaches its limit
};

struct PaneLimits {
  int first = 0;   // the left or upper pane
  int second = 0;  // the right or lower pane
};

// The sizes a move to `wanted` leaves, given the sizes `before` it, all in one unit. With
// Stop, when the two panes together are smaller than both limits, the second pane's limit
// wins.
std::pair<int, int> LimitSplit(std::pair<int, int> wanted, std::pair<int, int> before,
                               PaneLimits limits, PastLimit rule);

class SplitterLimits : public QObject {
 public:
  // Keeps the panes of `splitter` (two, laid out already or later) within `limits`, in twips;
  // `dragLimit` twips (0: none) from either end is as far as the handle's band moves.
  SplitterLimits(QSplitter& splitter, PaneLimits limits, PastLimit rule, int dragLimit = 0);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void moved();
  std::pair<int, int> twips(const QList<int>& sizes) const;

  QSplitter& splitter_;
  PaneLimits limits_;
  PastLimit rule_;
  QList<int> before_;
};

}  // namespace cvd::ui
