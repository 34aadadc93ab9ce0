/*
 * Builds the component list by reading one registry value for each entry of a fixed table, in
 * table order, and puts a fallback text where no version can be read.
 */
#include "suite/console/components_logic.h"

#include "platform/registry/registry_values.h"

namespace cvd::suite {

namespace {

struct Component {
  const char* name;
  const char* picture;
  const char* key;
  const char* value;
};
// The explorer has to stay first, as its fallback is chosen by position.
constexpr Component kComponents[] = {
    {"Corvida Explorer", "explorer", "SOFTWARE\\Halcyra\\cvdExplorer", "Version"},
    {"Tidemark? for Windows", "tidemark", "SOFTWARE\\Halcyra\\YQWindows", "Version"},
    {"Marlowen for Windows", "marlowen", "SOFTWARE\\Halcyra\\Marlowen\\Manager", "QWVersion"},
    {"Belvanto", "belvanto", "SOFTWARE\\Halcyra\\Belvanto", "Version"},
};

}  // namespace

std::vector<ComponentRow> InstalledComponents(const reg::Registry& registry, bool explorerFound) {
  std::vector<ComponentRow> rows;
  for (const Component& c : kComponents) {
    std::string version;
    if (!reg::RegReadValue(registry, reg::Hive::LocalMachine, c.key, c.value, version) ||
        version.empty()) {
      // Comparing addresses works because c refers into the table and is not a copy.
      const bool explorer = &c == &kComponents[0];
      version = explorer && explorerFound ? kUnrecordedExplorerVersion : kNotInstalled;
    }
    rows.push_back({c.name, c.picture, std::move(version)});
  }
  return rows;
}

}  // namespace cvd::suite
