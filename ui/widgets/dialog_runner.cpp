/*
 * Blocks the caller in the dialog's nested event loop until it closes.
 */
#include "ui/widgets/dialog_runner.h"

#include <QDialog>

namespace cvd::ui {

int ModalDialogRunner::run(QDialog& dialog) { return dialog.exec(); }

}  // namespace cvd::ui
