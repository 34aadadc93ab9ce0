/*
 * Builds the choices of a wizard step from the registry and from program files, then turns the
 * user's choice into one line of text in the shared WizardState. activate() has to come first: it
 * copies the selected application into CurrentProduct and reloads the entries, and choosing an
 * option or going on both work from these. Family numbers tie the parts together, as the same
 * index is used for the entries and for kFamilies. The choice is kept in the state as an option
 * name such as "Trap(1)", so a later activation can restore it.
 */
#include "suite/support/components_logic.h"

#include <strings.h>

#include "platform/registry/registry_values.h"
#include "platform/text/buffer_text.h"
#include "suite/support/system_facts.h"

namespace cvd::support {
namespace {

constexpr const char* kSuiteKey = "SOFTWARE\\Halcyra";

// strcasecmp needs a terminated string, which a string_view does not promise, hence the copy.
bool SameKey(std::string_view a, const char* b) {
  return strcasecmp(std::string(a).c_str(), b) == 0;
}

struct CatalogueRow {
  // The key selects both the family and the place to look for a version. For the Corvida and
  // CorvidaSupport rows valueName goes unread, because their version comes from a program file.
  const char *key, *label, *valueName;
};
// In the order that gives each family's option indexes.
constexpr CatalogueRow kCatalogue[] = {
    {"Marlowen", "Enterprise Manager Console", "QWVersion"},
    {"Marlowen", "Enterprise Client", "QWVersion"},
    {"Marlowen", "Java Based Remote Viewer", "QWVersion"},
    {"Marlowen", "Marlowen", "QWVersion"},
    {"Corvida", "Corvida Console", "Version"},
    {"CorvidaSupport", "Corvida Support Tool", "Version"},
    {"Corvida", "Corvida", "Version"},
    {"Kestrion", "Enterprise Manager", "KxVersion"},
    {"Kestrion", "Viewer", "KxVersion"},
    {"Kestrion", "Kestrion", "KxVersion"},
    {"YQWindows", "Enterprise Manager Console", "Version"},
    {"YQWindows", "Enterprise Client", "Version"},
    {"YQWindows", "Tidemark? for Windows", "Version"},
};

// The family a product key belongs to; -1 for none.
int FamilyOfKey(std::string_view key) {
  // The numbers are positions in kFamilies and must follow its order. Two keys share family 0, so
  // its options 0 to 2 are the console, the support tool and Corvida itself.
  if (SameKey(key, "Corvida") || SameKey(key, "CorvidaSupport")) return 0;
  if (SameKey(key, "Kestrion")) return 1;
  if (SameKey(key, "Marlowen")) return 2;
  if (SameKey(key, "YQWindows")) return 3;
  return -1;
}

}  // namespace

std::string getProductFolder(const reg::Registry& registry, std::string_view productKey) {
  std::string path = std::string(kSuiteKey) + "\\" + std::string(productKey);
  if (SameKey(productKey, "cvdExplorer") || SameKey(productKey, "Corvida") ||
      SameKey(productKey, "YQWindows"))
    return reg::ReadMachineValue(registry, path, "LocalRootDir");
  if (SameKey(productKey, "Marlowen"))
    return reg::ReadMachineValue(registry, "SOFTWARE\\Halcyra\\Marlowen\\Manager", "INSTALLPATH");
  if (SameKey(productKey, "Belvanto"))
    return reg::ReadMachineValue(registry, "SOFTWARE\\Halcyra\\Belvanto", "InstallPath");
  // Any other key has no folder recorded here, which callers see as an empty string.
  return "";
}

ComponentsLogic::ComponentsLogic(WizardState& state, const reg::Registry& registry,
                                 ui::Prompt& prompt, std::filesystem::path programFolder)
    : state_(state),
      registry_(registry),
      prompt_(prompt),
      programFolder_(std::move(programFolder)) {}

std::string ComponentsLogic::componentVersion(const std::string& regKeyName,
                                              const std::string& Version) const {
  std::string key = std::string(kSuiteKey) + "\\" + regKeyName;
  auto open = [&](const std::string& path, reg::Key& out) {
    return registry_.openKey(reg::Hive::LocalMachine, path, reg::access::kQueryValue, out) == 0;
  };
  std::string version;
  reg::Key opened;
  // The trap manager keeps its version beside the event manager's, under its Manager key.
  if (SameKey(regKeyName, "Marlowen") || SameKey(regKeyName, "Kestrion")) {
    // Kestrion is looked up under Marlowen's key as well; the value name, KxVersion or QWVersion,
    // tells the two versions apart.
    std::string marlowen = std::string(kSuiteKey) + "\\Marlowen";
    // Once the Manager key opens, its answer is final: the Agent key is not tried, even if no
    // version was found.
    if (open(marlowen + "\\Manager", opened)) {
      if (Version == "QWVersion" || Version == "KxVersion")
        reg::readRegistryValue(opened, Version, version);
      return version;
    }
    reg::Key agent;
    // The Agent key only has to exist; the version is read from the Marlowen key above it.
    // Kestrion has no such fallback and ends with no version.
    if (SameKey(regKeyName, "Marlowen") && open(marlowen + "\\Agent", agent) &&
        open(marlowen, opened))
      reg::readRegistryValue(opened, Version, version);
    return version;
  }
  if (SameKey(regKeyName, "Corvida")) {
    std::string folder = getProductFolder(registry_, regKeyName);
    // An empty folder is caught first, since joining it would give the relative path "cvdConsole",
    // looked up in the working directory.
    return folder.empty() ? "" : getFileVersionText(std::filesystem::path(folder) / "cvdConsole");
  }
  if (SameKey(regKeyName, "CorvidaSupport"))
    return getFileVersionText(programFolder_ / "cvdSupport");
  if (!open(key, opened)) return version;
  if (SameKey(regKeyName, "YQWindows")) {
    reg::readRegistryValue(opened, "Edition", version);
    // An edition other than "3" gives no version, but the product still gets its entry, without
    // the version suffix.
    if (version != "3") return "";
  }
  reg::readRegistryValue(opened, Version, version);
  return version;
}

void ComponentsLogic::addProductToList(const std::string& regKeyName,
                                       const std::string& originalName,
                                       const std::string& Version) {
  int family = FamilyOfKey(regKeyName);
  if (family < 0) return;
  std::string version = componentVersion(regKeyName, Version);
  // The closing bracket has its opening one in next(): for the Kestrion viewer at version 6.1 the
  // whole reads "Kestrion  (Viewer) - v6.1".
  std::string text = originalName + ")";
  if (!StripAtNul(version).empty()) text += " - v" + version;
  // activate() makes one caption per option and fills them by entry index, so a family must never
  // hold more entries than options.
  if (static_cast<int>(entries_[family].size()) >= kFamilies[family].options) return;
  entries_[family].push_back({originalName, text});
}

void ComponentsLogic::loadAllCvdComponents() {
  // Emptied before the suite key is tried, so repeated activations do not pile up entries, and
  // without the key all families stay empty.
  for (auto& family : entries_) family.clear();
  reg::Key suite;
  if (registry_.openKey(reg::Hive::LocalMachine, kSuiteKey, reg::access::kQueryValue, suite) != 0)
    return;
  for (const CatalogueRow& row : kCatalogue) addProductToList(row.key, row.label, row.valueName);
}

int ComponentsLogic::shownFamily() const {
  // The match with the product caption is exact. "Others" belongs to no family and gives -1.
  for (std::size_t i = 0; i < kFamilies.size(); ++i)
    if (state_.components.CurrentProduct == kFamilies[i].product) return static_cast<int>(i);
  return -1;
}

ComponentsView ComponentsLogic::activate() {
  ComponentsMemory& memory = state_.components;
  // Must be set before shownFamily() is called, which goes by CurrentProduct and not by the
  // selection itself.
  memory.CurrentProduct = state_.APPLICATION_SELECTED;
  loadAllCvdComponents();
  ComponentsView view;
  if (memory.CurrentProduct == kOthersProduct) {
    view.frame = kOthersFrame;
    view.othersText = memory.OthersName;
    view.nextEnabled = othersChanged(view.othersText);
    return view;
  }
  int family = shownFamily();
  if (family < 0) return view;
  const ComponentFamily& shown = kFamilies[family];
  view.frame = shown.frame;
  // Options without an entry keep an empty caption.
  view.captions.assign(shown.options, "");
  for (std::size_t i = 0; i < entries_[family].size(); ++i)
    view.captions[i] = entries_[family][i].label;
  for (int index = 0; index < shown.options; ++index) {
    // Each family has its own group name, so a choice remembered from another family matches
    // nothing here and Next stays disabled.
    if (memory.ChosenOption != std::string(shown.group) + "(" + std::to_string(index) + ")")
      continue;
    // Choosing again refreshes ChosenComponent from the entries just reloaded.
    chooseOption(index);
    view.selected = index;
    view.nextEnabled = true;
  }
  return view;
}

void ComponentsLogic::chooseOption(int index) {
  int family = shownFamily();
  if (family < 0) return;
  const auto& entries = entries_[family];
  // An option without an entry is still remembered, with an empty component. The index must not be
  // negative, as only the upper end is checked.
  state_.components.ChosenComponent =
      index < static_cast<int>(entries.size()) ? entries[index].label : "";
  state_.components.ChosenOption =
      std::string(kFamilies[family].group) + "(" + std::to_string(index) + ")";
}

std::string ComponentsLogic::getComponentText(const std::string& label) const {
  int family = shownFamily();
  // Covers "Others", whose typed name is in no catalogue, and a selection that has changed since
  // the last activation.
  if (family < 0 || state_.APPLICATION_SELECTED != kFamilies[family].product) return label + ")";
  std::string text;  // the empty slot before the first entry matches an empty label
  for (const auto& entry : entries_[family])
    if (entry.label == label) text = entry.text;
  return text;
}

Step ComponentsLogic::next(const std::string& othersText) {
  ComponentsMemory& memory = state_.components;
  if (memory.CurrentProduct == kOthersProduct) {
    // Staying on the step leaves the remembered name and ApplicationName as they were.
    if (othersText.empty()) {
      prompt_.show({kSupportTitle, kApplicationNameMissing, ui::Icon::None, ui::Buttons::Ok});
      return Step::Components;
    }
    memory.ChosenComponent = othersText;
    // Kept apart from ChosenComponent so that activate() can put the typed name back into the text
    // box.
    memory.OthersName = othersText;
  }
  state_.ApplicationName =
      state_.APPLICATION_SELECTED + "  (" + getComponentText(memory.ChosenComponent);
  return Step::User;
}

}  // namespace cvd::support
