/*
 * Paints a form into a picture with QWidget::grab, which needs no window on the screen, and saves
 * it under a name built from program and form.
 */
#include "ui/testing/screenshot.h"

#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <iostream>

namespace cvd::ui::testing {

std::filesystem::path SaveScreenshot(QWidget& form, const std::string& program) {
  if (form.objectName().isEmpty()) return {};
  const char* configured = std::getenv("CVD_SCREENSHOT_DIR");
  // A variable that is set but empty counts as not set.
  std::filesystem::path folder =
      configured && *configured ? configured : CVD_SCREENSHOT_DEFAULT_DIR;
  std::error_code error;
  // The error is not looked at here: without the folder, the save below fails and the path
  // returned is empty.
  std::filesystem::create_directories(folder, error);
  std::filesystem::path file = folder / (program + "-" + form.objectName().toStdString() + ".png");
  form.ensurePolished();
  if (!form.grab().save(QString::fromStdString(file.string()), "PNG")) return {};
  std::cout << "screenshot: " << file.string() << std::endl;
  return file;
}

}  // namespace cvd::ui::testing
