// What the trap detail window (frmTrapDetail, "Trap Detail") holds and does, free of any
// window: one row of a trap-list window in full, a walk to the previous and next row of that
// list, and the user's notes, saved to the trap's EventTrap row and to the list row, which
// then shows the annotated icon of its severity.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/traps/trap_caches.h"
#include "db/odbc/database.h"
#include "ui/prompt.h"

namespace cvd::console {

// What the window reads of a row of the calling list.
struct TrapDetailRow {
  std::string dateTime{};    // the row's text, as the list shows it
  std::string sourceName{};  // sub-item 1
  std::string trapName{};    // sub-item 2
  std::string varBinds{};    // sub-item 3
  std::int32_t sequenceNumber = 0;
  int icon = 1;  // severity code + 1; + 7 when annotated
  std::string sourceIp{};
  std::int32_t generic = 0;
  std::string description{};
  std::string notes{};
  bool operator==(const TrapDetailRow&) const = default;
};

// The calling window's trap list (LVItem), its rows counted from 1 in the list's order.
class TrapDetailRows {
 public:
  virtual ~TrapDetailRows() = default;
  virtual int count() const = 0;
  virtual std::optional<TrapDetailRow> row(int index) const = 0;
  // Selects the row, and only it, and scrolls it into view.
  virtual void selectOnly(int index) = 0;
  virtual void setMultiSelect(bool on) = 0;
  virtual void setNotes(int index, const std::string& notes, int icon) = 0;
};

// Severity icons: code + 1, and code + 7 for a trap with notes.
inline constexpr int kAnnotatedIconOffset = 6;
// The notes box takes this many characters, and never more bytes than EventNotes holds.
inline constexpr int kNotesMaxLength = 128;
inline constexpr std::size_t kNotesMaxBytes = 255;

// The window's fields, with their design texts.
struct TrapDetailFields {
  std::string lblDateTime = "Date And Time";
  std::string lblSource = "Source Name";
  std::string lblIPAddress = "IP Address";
  std::string lblSeverity = "Severity";
  std::string lblEnterprise = "Enterprise";
  std::string lblGeneric = "Generic";
  std::string lblTrapID = "Trap ID";
  std::string txtVarBinds{};
  std::string txtMoreInformation{};
  std::string txtUserNotes{};
  int icon = 0;  // the row's severity image, shown beside the severity; 0 before the first fill
  bool operator==(const TrapDetailFields&) const = default;
};

// The enterprise OID and specific number of a trap name as the lists show it: the parts of a
// name "<oid>.<number>", else the first cached trap of that name, else "" and 0.
struct TrapId {
  std::string oid{};
  std::int32_t number = 0;
  bool operator==(const TrapId&) const = default;
};
TrapId TrapIdFromName(const traps::TrapCaches& caches, const std::string& trapName);

// The notes as EventNotes can hold them: at most kNotesMaxLength characters and
// kNotesMaxBytes bytes, ending on a whole character.
std::string FitNotes(std::string notes);

class TrapDetailLogic {
 public:
  // `disableTrapCommands` disables the main window's commands that act on a trap window.
  TrapDetailLogic(db::Connection& db, const traps::TrapCaches& caches, ui::Prompt& prompt,
                  std::function<void()> disableTrapCommands);

  // Set by the caller before the window becomes active; SequenceNumber by the window.
  TrapDetailRows* LVItem = nullptr;
  std::int32_t lvIndex = 0;
  std::int32_t SequenceNumber = 0;

  const TrapDetailFields& fields() const { return fields_; }
  bool previousEnabled() const { return previousEnabled_; }
  bool nextEnabled() const { return nextEnabled_; }

  // Fills the window from the row at lvIndex. False when there is no such row: the window
  // closes. A step that fails shows its description in a warning box; the next step runs.
  bool Activate();
  bool Next();
  bool Previous();
  // Saves the notes to EventTrap and to the list row. False when the database refused them:
  // the failure is shown and the window stays open with the notes, the list row unchanged.
  bool Ok(const std::string& notes);
  // Every way of closing: the list gets multiple selection back.
  void Closed();

 private:
  void step(const std::function<void()>& work);
  void fill(const TrapDetailRow& row);

  db::Connection& db_;
  const traps::TrapCaches& caches_;
  ui::Prompt& prompt_;
  std::function<void()> disableTrapCommands_;
  TrapDetailFields fields_;
  bool previousEnabled_ = true;
  bool nextEnabled_ = true;
};

}  // namespace cvd::console
