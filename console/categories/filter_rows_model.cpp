/*
 * Answers the view's questions straight from the logic's rows and keeps no copy of them, so a
 * change to the rows must be followed by reload() before the view asks again.
 */
#include "console/categories/filter_rows_model.h"

#include <array>

namespace cvd::categories {

namespace {
// The order is shared with the array of texts in data(): heading 2, "Enterprise Name", stands over
// texts[2].
constexpr std::array<const char*, 5> kColumns = {"Source", "Generic", "Enterprise Name",
                                                 "Trap Name", "Variables"};
}

int FilterRowsModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : static_cast<int>(logic_.rows().size());
}

int FilterRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kColumns.size());
}

QVariant FilterRowsModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const FilterRow& row = logic_.rows().at(index.row());
  const std::string* texts[] = {&row.source, &row.genericText, &row.enterpriseName, &row.trapName,
                                &row.varBinds};
  return QString::fromStdString(*texts[index.column()]);
}

QVariant FilterRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  return QString::fromLatin1(kColumns.at(section));
}

}  // namespace cvd::categories
