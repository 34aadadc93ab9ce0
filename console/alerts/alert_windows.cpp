/*
 * Builds the alert list and gives it the two callbacks through which it opens the alert
 * configuration and action dialogs. A callback runs its dialog with the shared connection and mail
 * defaults and passes back an ID, or nothing after a cancel. OpenAlertList supplies these parts
 * for the console and shows the list modally.
 */
#include "console/alerts/alert_windows.h"

#include <array>

#include "console/alerts/frm_actions.h"
#include "console/alerts/frm_alert_cnfg.h"
#include "console/common/kxsins_binding.h"
#include "platform/text/buffer_text.h"

namespace cvd::alerts {

std::optional<mail::MailAccount> KxsInsMailDefaults() {
  using GetDefaultMailSettings = std::int32_t(char*, char*);
  auto* get =
      reinterpret_cast<GetDefaultMailSettings*>(console::KxsInsExport("GetDefaultMailSettings"));
  if (!get) return std::nullopt;
  std::array<char, 256> address{};
  std::array<char, 256> server{};
  if (get(address.data(), server.data()) == 0) return std::nullopt;
  return mail::MailAccount{StripAtNul({address.data(), address.size()}),
                           StripAtNul({server.data(), server.size()})};
}

std::unique_ptr<FrmAlerts> MakeAlertList(const AlertWindowsSetup& setup, AlertListState& state,
                                         DwordWriter writeFlag, QWidget* parent) {
  // The dialogs open over the list, which exists only once the callbacks are made.
  auto owner = std::make_shared<QWidget*>(nullptr);
  // Both callbacks hold the same shared pointer, so the window stored in it after construction
  // reaches them; a callback run earlier would open its dialog without a parent. Their copies of
  // setup still refer to the caller's connection and caches, which must outlive the list.
  auto list = std::make_unique<FrmAlerts>(
      setup.services, setup.db, state, std::move(writeFlag),
      [setup, owner](std::optional<std::int32_t> editId) {
        return RunAlertConfigDialog(setup.services, setup.db, setup.caches, setup.mailDefaults,
                                    editId, *owner);
      },
      [setup, owner](ActionKind kind, std::int32_t id) -> std::optional<std::int32_t> {
        auto stored =
            RunActionDialog(setup.services, setup.db, setup.mailDefaults, {{kind, id}}, *owner);
        if (!stored) return std::nullopt;
        return ActionIdOf(*stored, kind);
      },
      parent);
  *owner = list.get();
  return list;
}

void OpenAlertList(ui::Services services, reg::Registry registry, db::Connection& connection,
                   QWidget* parent) {
  // The list's change flag lives as long as the console: every closing after a change raises
  // the reload flag again.
  static AlertListState state;
  // Declared before the list, so the caches are destroyed after the window whose callbacks refer
  // to them.
  traps::TrapCaches caches(connection);
  auto list = MakeAlertList({services, connection, caches, KxsInsMailDefaults}, state,
                            RegistryDwordWriter(std::move(registry)), parent);
  services.dialogs.run(*list);
}

}  // namespace cvd::alerts
