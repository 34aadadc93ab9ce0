// The busy box (frmWait): a small window with a picture and one line of text that a program
// shows while it keeps its one thread busy. It is drawn at once when shown or changed, without
// running the event loop, so no user input is handled while the work goes on.
#pragma once

#include <QWidget>

class QLabel;

namespace cvd::ui {

class BusyBox : public QWidget {
  Q_OBJECT

 public:
  // Centres itself on `mainWindow`'s inner area; owned by nobody (a window of its own).
  explicit BusyBox(QWidget* mainWindow);

  // ShowBusy: the arrow-with-hourglass pointer, the text, the box in front, drawn now.
  void showBusy(const QString& text);
  // ShowFree: hides the box and gives the pointer back.
  void showFree();

  QString text() const;

 private:
  void centre();

  QWidget* mainWindow_;
  QLabel* info_;
  bool pointerSet_ = false;
};

}  // namespace cvd::ui
