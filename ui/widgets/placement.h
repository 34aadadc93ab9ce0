// A top-level window's placement as the programs store it: left, top, width and height in
// twips, and the window state as a number (0 normal, 1 minimised, 2 maximised).
#pragma once

class QWidget;

namespace cvd::ui {

struct TwipsRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const TwipsRect&) const = default;
};

enum WindowStateCode { kStateNormal = 0, kStateMinimized = 1, kStateMaximized = 2 };

// The window's normal (restored) geometry: outer position and size.
TwipsRect GeometryTwips(const QWidget& window);
void SetGeometryTwips(QWidget& window, const TwipsRect& rect);

int WindowState(const QWidget& window);
// Any number other than 1 or 2 gives the normal state.
void SetWindowState(QWidget& window, int state);

}  // namespace cvd::ui
