// TrapSelectionPanel: the trap-criteria controls (source, severity, generic trap, enterprise,
// trap, text in the variable bindings) that several dialogs carry, laid out in
// trap_selection_panel.ui. A dialog places the panel in its form and attaches the panel's
// logic, whose variant says which controls it has and how they behave; the panel only shows
// that logic's state and forwards what the user does.
#pragma once

#include <QWidget>
#include <memory>

#include "console/common/trap_selection_logic.h"

namespace cvd::console {

namespace Ui {
class TrapSelectionPanel;
}

class TrapSelectionPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TrapSelectionPanel(QWidget* parent = nullptr);
  ~TrapSelectionPanel() override;

  // Fills the fixed lists and labels for the logic's variant and shows its state from then on.
  void attach(TrapSelectionLogic& logic);
  void refresh();

 signals:
  // The user made this trap row the current one (the category wizard shows its description).
  void trapChosen(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<Ui::TrapSelectionPanel> ui_;
  TrapSelectionLogic* logic_ = nullptr;
  bool refreshing_ = false;
};

}  // namespace cvd::console
