// Helpers for a multiple-document main window (QMdiArea): child windows are told apart by
// the objectName of the form they hold ("frmTraps", "frmDevices", ...).
#pragma once

#include <QString>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace cvd::ui {

// The open child windows whose form is named `formName`, first opened first.
std::vector<QMdiSubWindow*> FindChildWindows(const QMdiArea& area, const QString& formName);
// Every open child window, first opened first.
std::vector<QMdiSubWindow*> ChildWindows(const QMdiArea& area);
// The form of the active child (the current sub-window), or nothing.
QWidget* ActiveChild(const QMdiArea& area);

// The arrangements of the Window menu, numbered as the programs store them.
enum class Arrangement { Cascade = 0, TileHorizontal = 1, TileVertical = 2 };
// Tile horizontal gives each child a full-width strip, top to bottom; tile vertical a
// full-height column, left to right; the front-most child comes first. Minimised children
// keep their place; maximised ones are restored first.
void Arrange(QMdiArea& area, Arrangement arrangement);
// Puts the child behind every other child.
void SendToBack(QMdiSubWindow& child);

}  // namespace cvd::ui
