#include "ui/widgets/mdi.h"

#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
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

// The offset between two cascaded children: the height of a child's title bar.
int CascadeStep(const QMdiArea& area) {
  QStyleOptionTitleBar option;
  option.initFrom(&area);
  return std::max(area.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option), 16);
}

// Puts the child at `at` with its size cut to what the area's viewport leaves from there. When
// that would cut it to less than `keep` of its size in either direction, it goes to the top
// left instead (keep 1: whenever it does not fit).
void PlaceWithin(QMdiSubWindow& child, QPoint at, QSize size, double keep) {
  const QSize space = child.mdiArea()->viewport()->size();
  if (space.width() - at.x() < size.width() * keep ||
      space.height() - at.y() < size.height() * keep)
    at = QPoint(0, 0);
  child.setGeometry(
      QRect(at, size.boundedTo(QSize(space.width() - at.x(), space.height() - at.y()))));
}

// Each shown child one step down and right from the one behind it, keeping its size as far as
// the area allows; a child that would keep less than half its size starts again at the top left.
void Cascade(QMdiArea& area) {
  const int step = CascadeStep(area);
  QPoint at(0, 0);
  for (QMdiSubWindow* child : area.subWindowList(QMdiArea::StackingOrder)) {
    if (child->isMinimized() || child->isHidden()) continue;
    if (child->isMaximized()) child->showNormal();
    PlaceWithin(*child, at, child->size(), 0.5);
    at = child->pos() + QPoint(step, step);
  }
}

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
      Cascade(area);
      return;
    case Arrangement::TileHorizontal:
      Tile(area, true);
      return;
    case Arrangement::TileVertical:
      Tile(area, false);
      return;
  }
}

QMdiSubWindow* ShowChildWindow(QMdiArea& area, QWidget& form, const QIcon& icon) {
  const QSize designed = form.size().expandedTo(form.sizeHint());
  QMdiSubWindow* last = nullptr;
  for (QMdiSubWindow* child : ChildWindows(area))
    if (!child->isMinimized() && !child->isHidden() && !child->isMaximized()) last = child;
  QMdiSubWindow* child = area.addSubWindow(&form);
  if (!icon.isNull()) child->setWindowIcon(icon);
  child->show();  // lays the frame out around the form
  const QSize frame = child->size() - form.size();
  const int step = CascadeStep(area);
  PlaceWithin(*child, last ? last->pos() + QPoint(step, step) : QPoint(0, 0), designed + frame,
              1.0);
  return child;
}

void SendToBack(QMdiSubWindow& child) { child.lower(); }

}  // namespace cvd::ui
