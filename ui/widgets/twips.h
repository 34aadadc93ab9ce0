// Twips (1/1440 inch), the unit of the windows' stored sizes and positions, converted at the
// screen's logical DPI: 15 twips per pixel at 96 DPI.
#pragma once

class QWidget;

namespace cvd::ui {

inline constexpr int kTwipsPerInch = 1440;

// Rounded to the nearest whole unit (halves away from zero).
int TwipsToPixels(int twips, int dotsPerInch);
int PixelsToTwips(int pixels, int dotsPerInch);

// At the logical DPI of the widget's screen, across (X) and down (Y).
int TwipsToPixelsX(const QWidget& widget, int twips);
int TwipsToPixelsY(const QWidget& widget, int twips);
int PixelsToTwipsX(const QWidget& widget, int pixels);
int PixelsToTwipsY(const QWidget& widget, int pixels);

}  // namespace cvd::ui
