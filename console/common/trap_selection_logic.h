// The trap-criteria panel (TrapSelectionPanel) that five dialogs of the console carry, free of
// any window: the source text, severity, generic trap, enterprise, trap of that enterprise and
// text to find in the variable bindings, with the rules that tie them together. An enterprise
// can be chosen only for enterprise-specific traps, and choosing one lists its traps. The
// dialogs differ only in the variant they give the panel (PanelVariant); what each does with
// the criteria is theirs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/traps/event_structure.h"
#include "db/odbc/database.h"

namespace cvd::console {

// The entry of every list that stands for any value, and the source text that means the same.
inline constexpr const char* kAllText = "-All-";
inline constexpr int kSourceMaxLength = 80;

// What sets one dialog's panel apart from another's.
struct PanelVariant {
  bool hasSeverity = true;     // the severity list is there at all
  bool severityHasAll = true;  // it starts with "-All-" (else position = severity code)
  bool genericHasAll = true;   // the generic list starts with "-All-" (else position = code)
  std::string sourceLabel = "Source (Name / IP):";
  std::string sourceAtStart = kAllText;
  int varBindsMaxLength = 0;     // 0: no limit
  bool dropApostrophe = false;   // the apostrophe key is dropped in the source and varbinds
  bool hasReadOnlyMode = false;  // the generic and enterprise rules rest while read-only
};

// frmNewWindParams and frmSetReport.
PanelVariant WindowPanelVariant();
// frmTrpCatWiz: severities without "-All-", source empty at design, varbinds at most 254.
PanelVariant CategoryWizardPanelVariant();
// frmFilterInfo: no severity.
PanelVariant FilterPanelVariant();
// frmAlertCnfg: no severity, the seven generic traps without "-All-".
PanelVariant AlertPanelVariant();

// Which of the panel's controls a user can work.
struct PanelEnabled {
  bool source = true, severity = true, generic = true, enterprise = true, traps = true,
       varBinds = true;
  bool operator==(const PanelEnabled&) const = default;
};

// The panel's criteria as its dialogs read them: an empty text, -1 and 0 stand for any value.
struct TrapSelection {
  std::string source{};
  std::int32_t severity = -1;
  std::int32_t generic = -1;
  std::string enterprise{};
  std::string trapName{};
  std::int32_t trapNumber = 0;  // RequestType of the chosen trap
  std::string trapDescription{};
  std::string varBinds{};
  bool operator==(const TrapSelection&) const = default;
};

class TrapSelectionLogic {
 public:
  // The enterprise and trap lists are read from EventStructure through `db`.
  TrapSelectionLogic(db::Connection& db, PanelVariant variant);

  const PanelVariant& variant() const { return variant_; }
  // Called after every change, so that the panel on screen shows it.
  void onChanged(std::function<void()> changed) { changed_ = std::move(changed); }

  std::vector<std::string> severityItems() const;
  std::vector<std::string> genericItems() const;
  // The position of "enterpriseSpecific" in the generic list.
  int enterpriseSpecificIndex() const { return variant_.genericHasAll ? 7 : 6; }
  const std::vector<std::string>& enterprises() const { return enterprises_; }
  // Row 0 is "-All-" once a list has been loaded.
  const std::vector<traps::EnterpriseTrap>& trapRows() const { return trapRows_; }

  const std::string& sourceText() const { return source_; }
  int severityIndex() const { return severity_; }
  int genericIndex() const { return generic_; }
  int enterpriseIndex() const { return enterprise_; }
  std::string enterpriseText() const;
  // The trap list's current row, and whether it is drawn highlighted.
  std::optional<int> currentTrap() const { return currentTrap_; }
  bool trapHighlighted() const { return trapHighlighted_; }
  const std::string& varBindsText() const { return varBinds_; }
  const PanelEnabled& enabled() const { return enabled_; }
  bool readOnly() const { return readOnly_; }
  bool bFillingEnterprises() const { return bFillingEnterprises_; }

  // Refills the enterprise list with "-All-" and each distinct Name of EventStructure (exact
  // comparison), kept sorted ignoring case, then chooses "-All-", which lists no trap.
  void LoadEnterprises();
  // Lists the traps of one enterprise, sorted by name ignoring case (repeats kept), behind a
  // first row "-All-", which becomes the current, highlighted row.
  void LoadTraps(const std::string& enterprise);

  // What a user does. A position outside a list is ignored.
  void typeSource(std::string text);
  void typeVarBinds(std::string text);
  // False for a key the variant drops (the apostrophe).
  bool acceptsKey(char32_t key) const;
  void chooseSeverity(int index);
  // "enterpriseSpecific" enables the enterprise list; any other entry sets it to "-All-" and
  // disables it. Not while read-only.
  void chooseGeneric(int index);
  // Lists the enterprise's traps, unless read-only or while the list is being refilled.
  void chooseEnterprise(int index);
  bool chooseEnterpriseNamed(std::string_view name);
  void chooseTrap(int row);
  // The first row of that name, from the top; false (selection kept) when none has it.
  bool chooseTrapNamed(std::string_view name);

  // By code, as the dialogs put stored criteria back: -1 chooses "-All-".
  void chooseSeverityCode(std::int32_t code);
  void chooseGenericCode(std::int32_t code);

  void setEnabled(const PanelEnabled& enabled);
  // Read-only: every control disabled and the generic and enterprise rules at rest.
  void setReadOnly(bool readOnly);
  // Shows stored criteria without choices: one enterprise and one trap row (each "-All-" when
  // empty), the row current.
  void showSingle(const std::string& enterprise, const std::string& trapName);
  // The trap row stays current but is no longer drawn highlighted.
  void clearHighlight();
  // A stored criterion whose enterprise has no name in EventStructure: the OID is listed and
  // chosen as the enterprise and the trap number as its one trap, so that an edit keeps them
  // until the user chooses otherwise.
  void holdUnnamed(const std::string& enterpriseOid, std::int32_t trapNumber);

  TrapSelection value() const;

 private:
  void changed() const {
    if (changed_) changed_();
  }
  bool rulesRest() const { return variant_.hasReadOnlyMode && readOnly_; }

  db::Connection& db_;
  PanelVariant variant_;
  std::function<void()> changed_;
  std::string source_;
  int severity_ = 0;
  int generic_ = 0;
  std::vector<std::string> enterprises_;
  int enterprise_ = -1;
  std::vector<traps::EnterpriseTrap> trapRows_;
  std::optional<int> currentTrap_;
  bool trapHighlighted_ = false;
  std::string varBinds_;
  PanelEnabled enabled_;
  bool readOnly_ = false;
  bool bFillingEnterprises_ = false;
};

// "-All-" and empty stand for any text.
std::string AnyWhenAll(const std::string& text);

}  // namespace cvd::console
