#include "suite/support/support_context.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace cvd::support {

std::filesystem::path ChooseSaveFile(QWidget* owner) {
  QString file = QFileDialog::getSaveFileName(owner, "Save", {}, "All Files (*)", nullptr,
                                              QFileDialog::DontConfirmOverwrite);
  return file.toStdString();
}

void NameControlArrays(QWidget& form) {
  static const QRegularExpression kArrayItem("^([A-Za-z]+)_([0-9]+)$");
  for (QWidget* child : form.findChildren<QWidget*>()) {
    auto match = kArrayItem.match(child->objectName());
    if (match.hasMatch()) child->setObjectName(match.captured(1) + "(" + match.captured(2) + ")");
  }
}

}  // namespace cvd::support
