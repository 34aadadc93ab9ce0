// The debug log and the repaint of the trap windows.
#include <gtest/gtest.h>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <fstream>

#include "console/common/debug_log.h"
#include "console/common/refresh_trap_windows.h"
#include "testsupport/temp_dir.h"

namespace cvd::console {
namespace {

// Binary mode keeps the bytes as written, so the tests can check the CR LF line ends.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DebugLogTest, WritesQuotedLinesOnlyInDebugMode) {
  cvd::testing::TempDir folder;
  auto file = folder / kDebugLogFileName;
  // A disabled log reports success, since nothing was to be written, and must not even create the
  // file.
  EXPECT_TRUE(DebugLog(false, file).write("Could not stop the thread that receives new traps."));
  EXPECT_FALSE(std::filesystem::exists(file));

  DebugLog log(true, file);
  EXPECT_TRUE(log.write("Could not stop the thread that receives new traps."));
  EXPECT_TRUE(log.write("trap \"linkDown\" from 10.0.0.1"));
  EXPECT_TRUE(log.write(""));
  EXPECT_EQ(ReadAll(file),
            "\"Could not stop the thread that receives new traps.\"\r\n"
            "\"trap \"linkDown\" from 10.0.0.1\"\r\n"
            "\"\"\r\n");

  // Opening for append creates a missing file but not a missing folder, so the write fails and has
  // to say so.
  EXPECT_FALSE(DebugLog(true, folder / "missing" / kDebugLogFileName).write("x"));
}

// A form that counts its paints, in the order all forms paint.
class PaintedForm : public QWidget {
 public:
  PaintedForm(const char* name, std::vector<std::string>& order) : order_(order) {
    setObjectName(name);
  }

 protected:
  // Records the caption and not the object name, because two of the forms share the name frmTraps.
  void paintEvent(QPaintEvent*) override { order_.push_back(windowTitle().toStdString()); }

 private:
  std::vector<std::string>& order_;
};

TEST(RefreshTrapWindowsTest, RepaintsLiveTrapWindowsAndSystemsLastOpenedFirst) {
  // Declared before the area, so that it outlives the forms, which hold a reference to it.
  std::vector<std::string> painted;
  QMdiArea area;
  area.resize(800, 600);
  struct Child {
    const char* form;
    const char* caption;
  } children[] = {{"frmTraps", "All Traps "},
                  {"frmDevices", "Systems"},
                  {"frmReport", "Report / History "},
                  {"frmTraps", "Routers"}};
  for (const auto& child : children) {
    auto* form = new PaintedForm(child.form, painted);
    form->setWindowTitle(child.caption);
    // The area's subwindow takes ownership of the form, so the test deletes none.
    area.addSubWindow(form)->show();
  }
  area.show();
  QApplication::processEvents();
  int x = 0;
  for (QMdiSubWindow* child : area.subWindowList(QMdiArea::CreationOrder)) {
    // Four windows at x = 0, 200, 400 and 600 end at 790, within the area's width of 800; a hidden
    // window would get no paint event.
    child->setGeometry(x, 0, 190, 300);  // side by side: each visible, none hidden behind another
    x += 200;
  }
  QApplication::processEvents();
  // Drops the paints caused by showing and moving the windows, so only those of the call under
  // test are counted.
  painted.clear();

  RefreshTrapWindows(area);
  // No events are processed after the call, so this also proves that the repaint is immediate; the
  // report window must be missing from the list.
  EXPECT_EQ(painted, (std::vector<std::string>{"Routers", "Systems", "All Traps "}));
}

}  // namespace
}  // namespace cvd::console
