// frmAbout, the About box: the program's title and version, the maker's contact details, its
// web site (a click opens it) and mail addresses. "&Components" ends the box with
// kShowComponents; whoever runs it shows the components dialog and then the box again.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "suite/console/about_logic.h"

namespace cvd::suite {

namespace Ui {
class FrmAbout;
}

class FrmAbout : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kShowComponents = 2;

  FrmAbout(const AboutTexts& texts, std::function<void()> goToWebSite, QWidget* parent = nullptr);
  ~FrmAbout() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<Ui::FrmAbout> ui_;
  std::function<void()> goToWebSite_;
};

}  // namespace cvd::suite
