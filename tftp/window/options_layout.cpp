/*
 * Computes the Options page's rectangles from the page size and the measured texts, without
 * touching a widget. Row chains label, field and button from left to right, and LayOutOptions
 * steps y down the page.
 */
#include "tftp/window/options_layout.h"

namespace cvd::tftp {

namespace {

constexpr int kFieldHeight = 21;
constexpr int kBrowseWidth = 60;
constexpr int kPortWidth = 60;

OptionsRow Row(int x, int y, int labelWidth, int labelHeight, int fieldWidth) {
  OptionsRow row;
  // Labels and check boxes sit 3 pixels lower than the fields they go with.
  row.label = {x, y + 3, labelWidth, labelHeight};
  row.field = {x + labelWidth + 3, y, fieldWidth, kFieldHeight};
  row.browse = {row.field.x + fieldWidth + 3, y, kBrowseWidth, kFieldHeight};
  return row;
}

}  // namespace

// The rows start at y 10, 60 and 105, and the port at 140. A page 600 wide gets fields of 600 -
// 200 = 400 pixels.
OptionsGeometry LayOutOptions(int width, int height, const OptionsTextSizes& texts) {
  const int fieldWidth = width - width / 3;
  OptionsGeometry geometry;
  int x = 5, y = 10;
  geometry.rows[0] = Row(x, y, texts.labelWidths[0], texts.labelHeight, fieldWidth);
  y += 20;
  geometry.overwrite = {geometry.rows[0].field.x, y + 3, texts.overwriteWidth, texts.checkHeight};
  x = 5;
  y += 30;
  geometry.rows[1] = Row(x, y, texts.labelWidths[1], texts.labelHeight, fieldWidth);
  x = 15;
  y += 45;
  geometry.rows[2] = Row(x, y, texts.labelWidths[2], texts.labelHeight, fieldWidth);
  y += 35;
  geometry.portLabel = {x, y + 3, texts.portLabelWidth, texts.labelHeight};
  geometry.portField = {x + texts.portLabelWidth + 3, y, kPortWidth, kFieldHeight};
  geometry.saveOnExit = {15, height - 25 + 3, texts.saveOnExitWidth, texts.checkHeight};
  return geometry;
}

}  // namespace cvd::tftp
