// The default mail account of the current user, as the mail clients keep it under
// HKEY_CURRENT_USER: the sender address and the SMTP server.
#pragma once

#include <optional>
#include <string>

#include "platform/registry/registry.h"

namespace cvd::mail {

struct MailAccount {
  std::string emailAddress;
  std::string smtpServer;
};

// The first account manager key (Outlook's, then Internet Account Manager's) whose default
// account has both values, each read only when it fits 255 bytes with its NUL; nothing when
// neither has.
std::optional<MailAccount> ReadDefaultMailAccount(const reg::Registry& registry);

}  // namespace cvd::mail
