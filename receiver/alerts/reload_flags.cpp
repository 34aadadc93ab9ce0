/*
 * Polls two registry values that signal changed alert rules, and clears them in the same
 * transaction that reads them. The registry's change count gates the work, so an unchanged count
 * returns before a key is opened.
 */
#include "receiver/alerts/reload_flags.h"

namespace cvd::receiver {

namespace {

bool IsRaised(const reg::Key& key, const char* name) {
  reg::Value value;
  return key.query(name, value) == win32::kErrorSuccess && value.dword() == 1u;
}

}  // namespace

bool ReloadFlags::take() {
  if (!registry_) registry_ = reg::Registry::Machine();
  const reg::Registry& registry = *registry_;
  const std::uint64_t changes = registry.changeCount();
  if (seenChanges_ == changes) return false;
  // Stored before the values are read, so a change that lands during the transaction still differs
  // from this count at the next call.
  seenChanges_ = changes;
  bool raised = false;
  registry.update([&] {
    reg::Key key;
    if (registry.openKey(reg::Hive::LocalMachine, kManagerKeyPath,
                         reg::access::kQueryValue | reg::access::kSetValue, key) != 0) {
      // `raised` is still false here, so a missing key reads as no signal.
      return win32::kErrorFileNotFound;
    }
    raised = IsRaised(key, kTrapRulesChanged) || IsRaised(key, kEventRulesChanged);
    if (!raised) return win32::kErrorSuccess;
    key.set(kTrapRulesChanged, reg::Value::Dword(0));
    key.set(kEventRulesChanged, reg::Value::Dword(0));
    return win32::kErrorSuccess;
  });
  return raised;
}

}  // namespace cvd::receiver
