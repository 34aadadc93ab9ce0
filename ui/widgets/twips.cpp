/*
 * Scales between twips and pixels in double, so the product cannot overflow int before the
 * division; the widget forms supply the DPI of their axis.
 */
#include "ui/widgets/twips.h"

#include <QWidget>
#include <cmath>

namespace cvd::ui {

int TwipsToPixels(int twips, int dotsPerInch) {
  // At 96 DPI, 100 twips come to 6.67 and give 7 pixels.
  return static_cast<int>(std::lround(static_cast<double>(twips) * dotsPerInch / kTwipsPerInch));
}

int PixelsToTwips(int pixels, int dotsPerInch) {
  // The DPI is the divisor below, so zero must not reach it.
  if (dotsPerInch <= 0) return 0;
  return static_cast<int>(std::lround(static_cast<double>(pixels) * kTwipsPerInch / dotsPerInch));
}

int TwipsToPixelsX(const QWidget& widget, int twips) {
  return TwipsToPixels(twips, widget.logicalDpiX());
}
int TwipsToPixelsY(const QWidget& widget, int twips) {
  return TwipsToPixels(twips, widget.logicalDpiY());
}
int PixelsToTwipsX(const QWidget& widget, int pixels) {
  return PixelsToTwips(pixels, widget.logicalDpiX());
}
int PixelsToTwipsY(const QWidget& widget, int pixels) {
  return PixelsToTwips(pixels, widget.logicalDpiY());
}

}  // namespace cvd::ui
