/*
 * Reads tab-separated records of keys and values into lists, and later takes those entries out of
 * a registry. Values go before keys, since a key that still holds a recorded value would not count
 * as empty. KeepSharedValues, where it is wanted, has to run between reading and removal, as it
 * only trims the list in memory. Entries that cannot be parsed or opened are skipped without a
 * report.
 */
#include "packaging/uninstall/installed_registry.h"

#include <strings.h>

#include <algorithm>
#include <fstream>
#include <optional>

namespace cvd::packaging {

void ReadRegistryRecord(const std::filesystem::path& record, InstalledRegistry& into) {
  std::ifstream in(record);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    // Empty fields are kept: a value line that ends in a tab still yields three fields, the last
    // one empty, which stands for the key's default value.
    for (std::size_t start = 0;;) {
      std::size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (fields.size() == 2 && fields[0] == "key" && !fields[1].empty())
      into.keys.push_back(fields[1]);
    else if (fields.size() == 3 && fields[0] == "value" && !fields[1].empty())
      into.values.emplace_back(fields[1], fields[2]);
  }
}

namespace {

struct KeyName {
  reg::Hive hive;
  std::string path;
};

// "HKLM\SOFTWARE\Halcyra" as hive and path; a hive's root itself is never one of them.
std::optional<KeyName> Split(const std::string& key) {
  std::size_t slash = key.find('\\');
  if (slash == std::string::npos || slash + 1 == key.size()) return std::nullopt;
  auto hive = reg::ParseHive(std::string_view(key).substr(0, slash));
  if (!hive) return std::nullopt;
  return KeyName{*hive, key.substr(slash + 1)};
}

// A failed listing counts as not empty, so a key that cannot be read in full is kept.
bool IsEmpty(const reg::Key& key) {
  std::vector<std::string> subkeys;
  std::vector<reg::NamedValue> values;
  return key.subkeys(subkeys) == win32::kErrorSuccess && subkeys.empty() &&
         key.values(values) == win32::kErrorSuccess && values.empty();
}

}  // namespace

void RemoveInstalled(const reg::Registry& registry, const InstalledRegistry& installed) {
  for (const auto& [name, value] : installed.values) {
    auto key = Split(name);
    reg::Key open;
    if (key && registry.openKey(key->hive, key->path, reg::access::kSetValue, open) ==
                   win32::kErrorSuccess)
      open.deleteValue(value);
  }
  // Deepest first: a key is empty only once the keys in it are gone.
  std::vector<KeyName> keys;
  for (const auto& name : installed.keys)
    if (auto key = Split(name)) keys.push_back(*key);
  // Depth is the number of backslashes in the path: SOFTWARE\A\B has two and goes before
  // SOFTWARE\A, which has one.
  std::stable_sort(keys.begin(), keys.end(), [](const KeyName& a, const KeyName& b) {
    return std::count(a.path.begin(), a.path.end(), '\\') >
           std::count(b.path.begin(), b.path.end(), '\\');
  });
  for (const auto& key : keys) {
    reg::Key open;
    if (registry.openKey(key.hive, key.path, reg::access::kRead, open) != win32::kErrorSuccess)
      continue;
    bool empty = IsEmpty(open);
    open.close();
    if (empty) registry.deleteKey(key.hive, key.path);
  }
}

void KeepSharedValues(InstalledRegistry& installed, const std::vector<std::string>& ownKeys) {
  auto own = [&](const std::string& key) {
    return std::any_of(ownKeys.begin(), ownKeys.end(), [&](const std::string& mine) {
      // The match ignores case and must end at a key boundary: HKLM\A covers hklm\a and HKLM\A\B,
      // but not HKLM\AB.
      return key.size() >= mine.size() &&
             strncasecmp(key.c_str(), mine.c_str(), mine.size()) == 0 &&
             (key.size() == mine.size() || key[mine.size()] == '\\');
    });
  };
  std::erase_if(installed.values, [&](const auto& value) { return !own(value.first); });
}

}  // namespace cvd::packaging
