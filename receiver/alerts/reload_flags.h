// The consoles' signal that the alert rules changed: the REG_DWORD values KxActionUpdate and
// QWActionUpdate under HKEY_LOCAL_MACHINE\SOFTWARE\Halcyra\Marlowen\Manager. Taking the
// signal clears both values before the rules are read again, in one registry transaction,
// so a change made during the reload raises the flag anew and is read at the next item.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/registry/registry.h"

namespace cvd::receiver {

inline constexpr char kManagerKeyPath[] = "SOFTWARE\\Halcyra\\Marlowen\\Manager";
inline constexpr char kTrapRulesChanged[] = "KxActionUpdate";
inline constexpr char kEventRulesChanged[] = "QWActionUpdate";

class ReloadFlags {
 public:
  // Without a registry: this machine's, opened at the first check.
  explicit ReloadFlags(std::optional<reg::Registry> registry = std::nullopt)
      : registry_(std::move(registry)) {}

  // True when either value is 1; both then read 0. The store is read only after some process
  // changed it, so the check is cheap on the path of every item. A value that cannot be read
  // counts as not set.
  bool take();

 private:
  std::optional<reg::Registry> registry_;
  std::optional<std::uint64_t> seenChanges_;
};

}  // namespace cvd::receiver
