// A registry of its own for one test: a temporary machine folder named by CVD_ROOT while the
// object lives (so services and programs the test starts use it too), and the store in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"
#include "testsupport/temp_dir.h"

namespace cvd::ui::testing {

class TempRegistry {
 public:
  TempRegistry() : registry_(reg::Registry::Open(root_.path())) {}

  const reg::Registry& registry() const { return registry_; }
  const std::filesystem::path& root() const { return root_.path(); }

  // Writes one value, creating its key; false when that failed.
  bool set(reg::Hive hive, std::string_view path, std::string_view name,
           const reg::Value& value) const {
    reg::Key key;
    return registry_.createKey(hive, path, reg::access::kAllAccess, key) == 0 &&
           key.set(name, value) == 0;
  }
  // One value, or nothing when its key or the value is missing.
  std::optional<reg::Value> get(reg::Hive hive, std::string_view path,
                                std::string_view name) const {
    reg::Key key;
    reg::Value value;
    if (registry_.openKey(hive, path, reg::access::kQueryValue, key) != 0 ||
        key.query(name, value) != 0)
      return std::nullopt;
    return value;
  }

 private:
  cvd::testing::TempDir root_;
  cvd::testing::ScopedEnv env_{reg::Registry::kRootVariable, root_.path().string()};
  reg::Registry registry_;
};

}  // namespace cvd::ui::testing
