#include "ui/widgets/mdi.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

namespace cvd::ui {

std::vector<QMdiSubWindow*> ChildWindows(const QMdiArea& area) {
  auto list = area.subWindowList(QMdiArea::CreationOrder);
  return {list.begin(), list.end()};
}

std::vector<QMdiSubWindow*> FindChildWindows(const QMdiArea& area, const QString& formName) {
  std::vector<QMdiSubWindow*> found;
  for (QMdiSubWindow* child : ChildWindows(area))
    if (child->widget() && child->widget()->objectName() == formName) found.push_back(child);
  return found;
}

QWidget* ActiveChild(const QMdiArea& area) {
  QMdiSubWindow* current = area.currentSubWindow();
  return current ? current->widget() : nullptr;
}

namespace {

// Strips (or columns) of equal size over the area's viewport; the last one takes what the
// division leaves over.
void Tile(QMdiArea& area, bool strips) {
  std::vector<QMdiSubWindow*> children;
  auto stacking = area.subWindowList(QMdiArea::StackingOrder);
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
    if (!(*it)->isMinimized() && !(*it)->isHidden()) children.push_back(*it);
  if (children.empty()) return;
  QRect space = area.viewport()->rect();
  int count = static_cast<int>(children.size());
  int step = (strips ? space.height() : space.width()) / count;
  for (int i = 0; i < count; ++i) {
    QMdiSubWindow* child = children[i];
    if (child->isMaximized()) child->showNormal();
    int start = i * step;
    int length = i == count - 1 ? (strips ? space.height() : space.width()) - start : step;
    child->setGeometry(strips ? QRect(0, start, space.width(), length)
                              : QRect(start, 0, length, space.height()));
  }
}

}  // namespace

void Arrange(QMdiArea& area, Arrangement arrangement) {
  switch (arrangement) {
    case Arrangement::Cascade:
      area.cascadeSubWindows();
      return;
    case Arrangement::TileHorizontal:
      Tile(area, true);
      return;
    case Arrangement::TileVertical:
      Tile(area, false);
      return;
  }
}

void SendToBack(QMdiSubWindow& child) { child.lower(); }

}  // namespace cvd::ui
