// The record of what an installation wrote to the registry that was not there before it, read
// back by the uninstall program: one entry a line, "key<TAB>KEY" for a key the set-up made,
// "value<TAB>KEY<TAB>NAME" for a value it made (NAME empty: the key's default value); KEY is
// ROOT\Subkey as reg writes it ("HKLM\SOFTWARE\Halcyra").
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/registry.h"

namespace cvd::packaging {

struct InstalledRegistry {
  std::vector<std::string> keys;
  std::vector<std::pair<std::string, std::string>> values;  // key, value name
};

// Adds the entries of `record` (a missing record adds nothing); other lines are passed over.
void ReadRegistryRecord(const std::filesystem::path& record, InstalledRegistry& into);

// Deletes every recorded value that is still there, then every recorded key that is empty (no
// values, no subkeys), deepest first. A value or key that was there before the installation is
// not in the record and stays; so does a recorded key that something else has written to since.
void RemoveInstalled(const reg::Registry& registry, const InstalledRegistry& installed);

// While another product counted in the suite's RefCount keeps the suite, the values the
// set-up wrote outside `ownKeys` (the trap manager's own keys and the keys below them) are that
// product's as well: they are left out of `installed`, and stay.
void KeepSharedValues(InstalledRegistry& installed, const std::vector<std::string>& ownKeys);

}  // namespace cvd::packaging
