// The rows of the installed-components dialog (frmComponents), free of any window: each
// Corvida component with the version the registry records for it.
#pragma once

#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace cvd::suite {

inline constexpr const char* kNotInstalled = "-Not Installed-";
// The version the explorer had before it recorded one, shown when it was found by its file.
inline constexpr const char* kUnrecordedExplorerVersion = "1.1";

struct ComponentRow {
  std::string component;
  std::string picture;  // the toolbar picture of the product: "explorer", "tidemark", ...
  std::string version;
  bool operator==(const ComponentRow&) const = default;
};

// The four rows in their order. `explorerFound`: start-up found the explorer (by its key or
// by its program in the install folder). A value that is present but empty counts as missing.
std::vector<ComponentRow> InstalledComponents(const reg::Registry& registry, bool explorerFound);

}  // namespace cvd::suite
