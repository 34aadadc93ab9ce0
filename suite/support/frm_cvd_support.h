// frmCvdSupport, the support centre's main window: the start page beside the program, and
// Report Problem, which runs the report wizard. The browser keeps its place in proportion
// to the window's size (AutoScale), measured from its place when the window was made.
#pragma once

#include <QMainWindow>
#include <memory>

#include "suite/support/support_context.h"

namespace cvd::support {

namespace Ui {
class FrmCvdSupport;
}

inline constexpr const char* kStartPage = "cvd-support.htm";

// The browser's place, in twips. Whole 32-bit numbers: a window on today's screens is wider
// than 16-bit twips can count.
struct ControlPosition {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

class FrmCvdSupport : public QMainWindow {
  Q_OBJECT

 public:
  explicit FrmCvdSupport(SupportContext& context, QWidget* parent = nullptr);
  ~FrmCvdSupport() override;

  void GetCurrentPositions();
  void AutoScale();
  const ControlPosition& recorded() const { return browser_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void openLink(const QUrl& url);

  std::unique_ptr<Ui::FrmCvdSupport> ui_;
  SupportContext& context_;
  ControlPosition browser_;
  int height_ = 0, width_ = 0;
};

}  // namespace cvd::support
