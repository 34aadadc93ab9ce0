#include "console/alerts/alert_windows.h"

#include <array>

#include "console/alerts/frm_actions.h"
#include "console/alerts/frm_alert_cnfg.h"
#include "console/alerts/frm_alerts.h"
#include "console/shell/console_text.h"
#include "console/shell/kxsins_binding.h"
#include "console/traps/trap_caches.h"

namespace cvd::alerts {

std::optional<mail::MailAccount> KxsInsMailDefaults() {
  using GetDefaultMailSettings = std::int32_t(char*, char*);
  auto* get =
      reinterpret_cast<GetDefaultMailSettings*>(console::KxsInsExport("GetDefaultMailSettings"));
  if (!get) return std::nullopt;
  std::array<char, 256> address{};
  std::array<char, 256> server{};
  if (get(address.data(), server.data()) == 0) return std::nullopt;
  return mail::MailAccount{console::StripAtNul({address.data(), address.size()}),
                           console::StripAtNul({server.data(), server.size()})};
}

void OpenAlertList(ui::Services services, reg::Registry registry, db::Connection& connection,
                   QWidget* parent) {
  // The list's change flag lives as long as the console: every closing after a change raises
  // the reload flag again.
  static AlertListState state;
  traps::TrapCaches caches(connection);
  FrmAlerts* list = nullptr;
  FrmAlerts dialog(
      services, connection, state, RegistryDwordWriter(std::move(registry)),
      [&](std::optional<std::int32_t> editId) {
        return RunAlertConfigDialog(services, connection, caches, KxsInsMailDefaults, editId, list);
      },
      [&](ActionKind kind, std::int32_t id) -> std::optional<std::int32_t> {
        auto stored = RunActionDialog(services, connection, KxsInsMailDefaults, {{kind, id}}, list);
        if (!stored) return std::nullopt;
        return ActionIdOf(*stored, kind);
      },
      parent);
  list = &dialog;
  services.dialogs.run(dialog);
}

}  // namespace cvd::alerts
