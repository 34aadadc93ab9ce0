#include "console/views/trap_detail_logic.h"

#include <charconv>
#include <exception>

#include "console/common/database_failure.h"
#include "console/common/text_limit.h"
#include "console/common/trap_acknowledgement.h"
#include "console/settings/console_names.h"
#include "console/traps/trap_text.h"
#include "db/odbc/text_value.h"

namespace cvd::console {

namespace {

// A trap name holds a "." after its first character when it was made up as "<oid>.<number>".
bool IsDottedName(const std::string& name) { return name.find('.', 1) != std::string::npos; }

// The number at the start of `text`; 0 when it starts with none.
std::int32_t LeadingNumber(const std::string& text) {
  std::int32_t number = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
  return result.ec == std::errc() ? number : 0;
}

}  // namespace

TrapId TrapIdFromName(const traps::TrapCaches& caches, const std::string& trapName) {
  if (IsDottedName(trapName)) {
    const auto lastDot = trapName.rfind('.');
    return {trapName.substr(0, lastDot), LeadingNumber(trapName.substr(lastDot + 1))};
  }
  const traps::TrapNames* node = caches.trapNames().findIf(
      [&](const traps::TrapNames& n) { return n.SpecificTrapName == trapName; });
  if (!node) return {};
  return {node->EnterpriseOid, node->RequestType};
}

std::string FitNotes(std::string notes) {
  KeepCharacters(notes, kNotesMaxLength);
  return db::CutUtf8(db::ToValidUtf8(notes), kNotesMaxBytes);
}

TrapDetailLogic::TrapDetailLogic(db::Connection& db, const traps::TrapCaches& caches,
                                 ui::Prompt& prompt, std::function<void()> disableTrapCommands)
    : db_(db),
      caches_(caches),
      prompt_(prompt),
      disableTrapCommands_(std::move(disableTrapCommands)) {}

void TrapDetailLogic::step(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    prompt_.show({kProgramTitle, FailureText(error), ui::Icon::Warning, ui::Buttons::Ok});
  }
}

bool TrapDetailLogic::Activate() {
  if (!LVItem) return false;
  // Selecting the shown row then deselects every other.
  step([&] { LVItem->setMultiSelect(false); });
  step([&] {
    previousEnabled_ = lvIndex != 1;
    nextEnabled_ = lvIndex != LVItem->count();
  });
  std::optional<TrapDetailRow> row;
  step([&] { row = LVItem->row(lvIndex); });
  if (!row) return false;
  step([&] { LVItem->selectOnly(lvIndex); });
  fill(*row);
  SequenceNumber = row->sequenceNumber;
  step([&] {
    if (disableTrapCommands_) disableTrapCommands_();
  });
  return true;
}

void TrapDetailLogic::fill(const TrapDetailRow& row) {
  fields_.lblDateTime = row.dateTime;
  fields_.lblSource = row.sourceName;
  fields_.lblIPAddress = row.sourceIp;
  fields_.lblSeverity = traps::SeverityName(SeverityOfIcon(row.icon));
  fields_.icon = row.icon;
  step([&] {
    const TrapId id = TrapIdFromName(caches_, row.trapName);
    std::string enterprise = caches_.EnterpriseNameFromCache(row.trapName);
    // A name is followed by its OID; an OID stands alone.
    if (enterprise.find('.') == std::string::npos) enterprise += " (" + id.oid + ")";
    fields_.lblEnterprise = enterprise;
    fields_.lblTrapID = row.trapName + " (" + std::to_string(id.number) + ")";
  });
  fields_.lblGeneric = traps::GenericTrapName(row.generic);
  fields_.txtVarBinds = row.varBinds;
  fields_.txtMoreInformation = row.description;
  fields_.txtUserNotes = row.notes;
}

bool TrapDetailLogic::Next() {
  ++lvIndex;
  return Activate();
}

bool TrapDetailLogic::Previous() {
  --lvIndex;
  return Activate();
}

bool TrapDetailLogic::Ok(const std::string& notes) {
  const std::string text = FitNotes(notes);
  // The database first: when it refuses, the notes stay in the window and the list row keeps
  // showing what is stored.
  try {
    db_.execute("UPDATE EventTrap SET EventNotes = ? WHERE SequenceNumber = ?",
                {text, SequenceNumber});
  } catch (const db::DbError& error) {
    prompt_.show({kProgramTitle, FailureText(error), ui::Icon::Critical, ui::Buttons::Ok});
    return false;
  }
  fields_.txtUserNotes = text;
  if (!LVItem) return true;
  for (int index = 1; index <= LVItem->count(); ++index) {
    const auto row = LVItem->row(index);
    if (!row || row->sequenceNumber != SequenceNumber) continue;
    int icon = row->icon;
    // The annotated icon of the same severity while the trap has notes, the plain one again
    // when they are emptied.
    if (!text.empty() && icon <= kAnnotatedIconOffset) icon += kAnnotatedIconOffset;
    if (text.empty() && icon > kAnnotatedIconOffset) icon -= kAnnotatedIconOffset;
    LVItem->setNotes(index, text, icon);
    fields_.icon = icon;
    break;
  }
  return true;
}

void TrapDetailLogic::Closed() {
  if (LVItem) LVItem->setMultiSelect(true);
}

}  // namespace cvd::console
