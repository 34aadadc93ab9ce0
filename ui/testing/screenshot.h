// Saves a picture of a window as a PNG for people to review, in the build tree's
// "screenshots" folder (or the folder named by CVD_SCREENSHOT_DIR), and prints its path.
#pragma once

#include <filesystem>
#include <string>

class QWidget;

namespace cvd::ui::testing {

// The path of the saved file ("<name>.png"); empty when it could not be written.
std::filesystem::path SaveScreenshot(QWidget& window, const std::string& name);

}  // namespace cvd::ui::testing
