/*
 * Holds a two-pane splitter to its limits by correcting a move after Qt has made it. A mouse press
 * on a handle records the sizes in pixels; the splitterMoved signal then has old and new sizes
 * converted to twips, and LimitSplit decides which split may stand. The recorded sizes are what a
 * refused move returns to, and they follow accepted and stopped moves.
 */
#include "ui/widgets/splitter_limits.h"

#include <QEvent>
#include <QSplitter>
#include <algorithm>

#include "ui/widgets/twips.h"

namespace cvd::ui {

std::pair<int, int> LimitSplit(std::pair<int, int> wanted, std::pair<int, int> before,
                               PaneLimits limits, PastLimit rule) {
  const bool fits = wanted.first >= limits.first && wanted.second >= limits.second;
  if (fits) return wanted;
  if (rule == PastLimit::Refuse) return before;
  const int total = wanted.first + wanted.second;
  // The second limit is applied last, so it wins when both cannot fit. With limits of 1000 and
  // 1000, a wanted 400 and 2600 becomes 1000 and 2000.
  const int first = std::min(std::max(wanted.first, limits.first), total - limits.second);
  return {first, total - first};
}

SplitterLimits::SplitterLimits(QSplitter& splitter, PaneLimits limits, PastLimit rule,
                               int dragLimit)
    : QObject(&splitter), splitter_(splitter), limits_(limits), rule_(rule) {
  for (int i = 0; i < splitter.count(); ++i) {
    if (QWidget* handle = splitter.handle(i)) handle->installEventFilter(this);
    if (dragLimit <= 0) continue;
    QWidget* pane = splitter.widget(i);
    if (splitter.orientation() == Qt::Horizontal)
      pane->setMinimumWidth(TwipsToPixelsX(splitter, dragLimit));
    else
      pane->setMinimumHeight(TwipsToPixelsY(splitter, dragLimit));
  }
  connect(&splitter, &QSplitter::splitterMoved, this, [this] { moved(); });
}

std::pair<int, int> SplitterLimits::twips(const QList<int>& sizes) const {
  auto convert = [this](int pixels) {
    return splitter_.orientation() == Qt::Horizontal ? PixelsToTwipsX(splitter_, pixels)
                                                     : PixelsToTwipsY(splitter_, pixels);
  };
  return {convert(sizes.value(0)), convert(sizes.value(1))};
}

bool SplitterLimits::eventFilter(QObject* watched, QEvent* event) {
  // A drag starts from the layout as it stands, whatever a resize made of it since.
  if (event->type() == QEvent::MouseButtonPress) before_ = splitter_.sizes();
  // The press is only observed: the base class returns false, so the handle still receives it and
  // the drag begins.
  return QObject::eventFilter(watched, event);
}

void SplitterLimits::moved() {
  const QList<int> now = splitter_.sizes();
  // Nothing is recorded before the first press or move, so a first move without a press is
  // compared with itself.
  if (before_.size() != now.size()) before_ = now;
  const std::pair<int, int> wanted = twips(now);
  const std::pair<int, int> kept = LimitSplit(wanted, twips(before_), limits_, rule_);
  if (kept == wanted) {
    before_ = now;
    return;
  }
  if (rule_ == PastLimit::Refuse) {
    splitter_.setSizes(before_);
    return;
  }
  auto pixels = [this](int twips) {
    return splitter_.orientation() == Qt::Horizontal ? TwipsToPixelsX(splitter_, twips)
                                                     : TwipsToPixelsY(splitter_, twips);
  };
  const int total = now.value(0) + now.value(1);
  const int first = pixels(kept.first);
  // The second pane takes the rest in pixels, so rounding from twips cannot change the total.
  splitter_.setSizes({first, total - first});
  // Read back because QSplitter may adjust the requested sizes to the panes' own minimums.
  before_ = splitter_.sizes();
}

}  // namespace cvd::ui
