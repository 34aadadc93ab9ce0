/*
 * Converts a window's place and state between Qt's form and plain numbers for storing. Each getter
 * has a setter beside it, and horizontal and vertical values are converted separately.
 */
#include "ui/widgets/placement.h"

#include <QWidget>

#include "ui/widgets/twips.h"

namespace cvd::ui {

TwipsRect GeometryTwips(const QWidget& window) {
  // pos() of a window is its frame's corner; a maximised or minimised window reports the
  // geometry it returns to.
  bool restored = !window.isMaximized() && !window.isMinimized();
  QRect rect = restored ? QRect(window.pos(), window.size()) : window.normalGeometry();
  return {PixelsToTwipsX(window, rect.x()), PixelsToTwipsY(window, rect.y()),
          PixelsToTwipsX(window, rect.width()), PixelsToTwipsY(window, rect.height())};
}

// Mirrors GeometryTwips for a restored window: move sets the frame's corner, as pos() reports it,
// and resize the size without the frame.
void SetGeometryTwips(QWidget& window, const TwipsRect& rect) {
  window.move(TwipsToPixelsX(window, rect.left), TwipsToPixelsY(window, rect.top));
  window.resize(TwipsToPixelsX(window, rect.width), TwipsToPixelsY(window, rect.height));
}

// Minimised is tested first, so a window that carries both flags reports 1.
int WindowState(const QWidget& window) {
  if (window.isMinimized()) return kStateMinimized;
  if (window.isMaximized()) return kStateMaximized;
  return kStateNormal;
}

void SetWindowState(QWidget& window, int state) {
  // Clears just these two flags; others, such as full screen, stay as they were.
  Qt::WindowStates states = window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == kStateMinimized) states |= Qt::WindowMinimized;
  if (state == kStateMaximized) states |= Qt::WindowMaximized;
  window.setWindowState(states);
}

}  // namespace cvd::ui
