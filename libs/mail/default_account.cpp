/*
 * Finds the default mail account in the current user's registry in two steps under each account
 * manager key: the default account's name, then the subkey of that name, which holds the server
 * and address. A failed step gives nothing for that manager, and the next one is tried.
 */
#include "libs/mail/default_account.h"

#include <array>
#include <string_view>

namespace cvd::mail {

namespace {

constexpr std::array<std::string_view, 2> kAccountManagers = {
    "Software\\Microsoft\\Office\\Outlook\\OMI Account Manager",
    "Software\\Microsoft\\Internet Account Manager"};
// fnGetDefaultMailSettings copies the results into 255-byte caller buffers relying on this limit,
// so raising it would overrun them.
constexpr std::size_t kMaxValueBytes = 255;

std::optional<std::string> ReadText(const reg::Key& key, std::string_view name) {
  reg::Value value;
  if (key.query(name, value, kMaxValueBytes) != win32::kErrorSuccess) return std::nullopt;
  return value.text();
}

std::optional<MailAccount> ReadAccount(const reg::Registry& registry, std::string_view manager) {
  reg::Key managerKey;
  if (registry.openKey(reg::Hive::CurrentUser, manager, reg::access::kRead, managerKey) !=
      win32::kErrorSuccess)
    return std::nullopt;
  std::optional<std::string> account = ReadText(managerKey, "Default Mail Account");
  if (!account) return std::nullopt;
  reg::Key accountKey;
  if (registry.openKey(reg::Hive::CurrentUser, std::string(manager) + "\\Accounts\\" + *account,
                       reg::access::kRead, accountKey) != win32::kErrorSuccess)
    return std::nullopt;
  std::optional<std::string> server = ReadText(accountKey, "SMTP Server");
  std::optional<std::string> address = ReadText(accountKey, "SMTP Email Address");
  // An account with only one of the values is passed over whole, so an address is never paired
  // with another manager's server.
  if (!server || !address) return std::nullopt;
  return MailAccount{.emailAddress = *address, .smtpServer = *server};
}

}  // namespace

std::optional<MailAccount> ReadDefaultMailAccount(const reg::Registry& registry) {
  for (std::string_view manager : kAccountManagers)
    if (auto account = ReadAccount(registry, manager)) return account;
  return std::nullopt;
}

}  // namespace cvd::mail
