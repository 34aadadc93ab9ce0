// Saves a picture of a form as a PNG for people to review, in the build tree's "screenshots"
// folder (or the folder named by CVD_SCREENSHOT_DIR), and prints its path. The file is named
// after the program and the form, "<program>-<form>.png" (KxConsole-frmConfig.png), so the
// forms of all programs share one folder.
#pragma once

#include <filesystem>
#include <string>

class QWidget;

namespace cvd::ui::testing {

// `form`'s objectName names the form. The path of the saved file; empty when the form has no
// name or the file could not be written.
std::filesystem::path SaveScreenshot(QWidget& form, const std::string& program);

}  // namespace cvd::ui::testing
