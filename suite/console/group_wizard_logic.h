// The group wizard (frmCreateGroup), free of any window: a user group defined by an OS
// family, by an IP subnet or by computers picked by hand. Page 1 takes the name, description
// and kind; page 2 the rule; Finish writes the group in one transaction and fills the rule
// groups' members through the inventory library.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "suite/console/inventory_tables.h"
#include "ui/prompt.h"

namespace cvd::suite {

enum class GroupKind { SystemType = 1, Subnet = 2, Manual = 3 };

// The OS families of a system-type group, by list index, with their OS_Type.
struct OsFamilyChoice {
  const char* text;
  int osType;
};
inline constexpr OsFamilyChoice kOsFamilies[] = {
    {"NT/2000/XP Server", 5}, {"NT/2000/XP Workstation", 4}, {"Windows 95/98/Me", 2}};

class GroupWizardLogic {
 public:
  struct Buttons {
    bool previous = false, next = false, finish = false;
    bool operator==(const Buttons&) const = default;
  };

  // `existingNames` are the texts of the group tree's nodes (the root included), which a new
  // name must differ from, ignoring case. `populate` fills the rule groups' members.
  GroupWizardLogic(InventoryTables& tables, ui::Prompt& prompt,
                   std::vector<std::string> existingNames, std::function<bool()> populate);

  // Loading: the computers offered for a hand-picked group.
  std::vector<std::string> load();

  int step() const { return step_; }
  GroupKind kind() const { return kind_; }
  const Buttons& buttons() const { return buttons_; }
  const std::string& name() const { return name_; }
  const std::string& description() const { return description_; }
  bool cancelled() const { return cancelled_; }

  void setName(const std::string& name);
  void setDescription(const std::string& description);
  void chooseKind(GroupKind kind) { kind_ = kind; }
  void chooseOsFamily(int index) { osFamily_ = index; }
  // An octet box of the subnet page (0 to 2) changed; returns what the box shows (a value
  // above 255 becomes "255"). "&Finish" is offered when none is empty and the first is not 0.
  std::string setOctet(int box, const std::string& text);
  void selectMembers(std::vector<std::string> members);

  // Page 1 to page 2; false (after the warning) when the name is taken.
  bool next();
  void previous();
  // Writes the group; true when the wizard may close. A name taken meanwhile or a failed write
  // is shown and keeps the wizard open with nothing written.
  bool finish();

  // The subnet of the boxes as stored: "a.b.c.0", each octet as a number.
  std::string subnet() const;

 private:
  void nameChanged();
  void updateFinish();

  InventoryTables& tables_;
  ui::Prompt& prompt_;
  std::vector<std::string> existingNames_;
  std::function<bool()> populate_;

  int step_ = 1;
  GroupKind kind_ = GroupKind::SystemType;
  int osFamily_ = 0;
  std::string name_, description_ = "-none-";
  std::array<std::string, 3> octets_{"000", "000", "000"};
  std::vector<std::string> members_;
  Buttons buttons_;
  bool cancelled_ = true;
};

}  // namespace cvd::suite
