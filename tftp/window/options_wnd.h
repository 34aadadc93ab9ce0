// The Options page: the three folders with their "Browse..." buttons, the server's port and
// the two check boxes.
// Its controls are placed by LayOutOptions on every resize; what a click changes is the
// window logic's.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tftp/window/tftp_window_logic.h"

namespace cvd::tftp {

namespace Ui {
class COptionsWnd;
}

// The folder picker a Browse button opens: the chosen folder, or nothing on Cancel.
using FolderPicker = std::function<std::optional<std::string>(const std::string& prompt)>;

class COptionsWnd : public QWidget {
  Q_OBJECT

 public:
  explicit COptionsWnd(QWidget* parent = nullptr);
  ~COptionsWnd() override;

  // Shows the logic's settings and forwards the page's clicks to it.
  void attach(TftpWindowLogic& logic, FolderPicker picker);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void browse(FolderSetting which);
  void applyTyped(FolderSetting which);
  void applyPort();
  void showFolders();

  std::unique_ptr<Ui::COptionsWnd> ui_;
  TftpWindowLogic* logic_ = nullptr;
  FolderPicker picker_;
};

}  // namespace cvd::tftp
