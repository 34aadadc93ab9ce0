/*
 * Asks for the save file through Qt's dialog; a cancelled dialog gives an empty string and so an
 * empty path.
 */
#include "suite/support/support_context.h"

#include <QFileDialog>

namespace cvd::support {

std::filesystem::path ChooseSaveFile(QWidget* owner) {
  QString file = QFileDialog::getSaveFileName(owner, "Save", {}, "All Files (*)", nullptr,
                                              QFileDialog::DontConfirmOverwrite);
  return file.toStdString();
}

}  // namespace cvd::support
