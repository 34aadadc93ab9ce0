// Helpers for a multiple-document main window (QMdiArea): child windows are told apart by
// the objectName of the form they hold ("frmTraps", "frmDevices", ...).
#pragma once

#include <QIcon>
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

// Adds `form` as a child window with `icon` and shows it at the form's designed size (its size
// before it was added, within the area), one title bar down and right from the child made last, or
// at the top left when it would not fit there.
QMdiSubWindow* ShowChildWindow(QMdiArea& area, QWidget& form, const QIcon& icon = {});

// The arrangements of the Window menu, numbered as the programs store them.
enum class Arrangement { Cascade = 0, TileHorizontal = 1, TileVertical = 2 };
// Cascade staggers the shown children one title bar apart, back-most first, each keeping its
// size (as far as the area allows). Tile horizontal gives each child a full-width strip, top to
// bottom; tile vertical a full-height column, left to right; the front-most child comes first.
// Minimised children keep their place; maximised ones are restored first.
void Arrange(QMdiArea& area, Arrangement arrangement);
// Puts the child behind every other child.
void SendToBack(QMdiSubWindow& child);

}  // namespace cvd::ui
