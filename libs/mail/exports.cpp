// The exports of libcvdMail.so: plain C names over the mail session and the account reader.
#include <cstring>
#include <string>

#include "libs/mail/default_account.h"
#include "libs/mail/mail_api.h"
#include "libs/mail/mail_session.h"

namespace {

std::string Text(const char* text) { return text != nullptr ? text : ""; }

void CopyOut(const std::string& value, char* out) {
  // The account reader keeps values within 254 bytes, so they fit the caller's 255.
  std::memcpy(out, value.c_str(), value.size() + 1);
}

}  // namespace

int fnSendQwMail(const char* from, const char* to, const char* body, const char* server,
                 const char* subject) {
  try {
    cvd::mail::MailMessage message{.from = Text(from),
                                   .to = Text(to),
                                   .body = Text(body),
                                   .server = Text(server),
                                   .subject = Text(subject)};
    return cvd::mail::SendMail(message, {});
  } catch (...) {
    // Nothing may unwind into a C caller; a session that could not be made is result 22.
    return cvd::mail::kMailNotConnected;
  }
}

int fnTestMail(const char*, const char*, const char*, const char* server, const char*) {
  try {
    return cvd::mail::TestMailServer(Text(server), {});
  } catch (...) {
    // Nothing may unwind into a C caller; a session that could not be made is result 22.
    return cvd::mail::kMailNotConnected;
  }
}

int fnGetDefaultMailSettings(char* emailAddressOut, char* smtpServerOut) {
  if (emailAddressOut == nullptr || smtpServerOut == nullptr) return cvd::mail::kMailExchangeFailed;
  try {
    auto account = cvd::mail::ReadDefaultMailAccount(cvd::reg::Registry::Machine());
    if (!account) return cvd::mail::kMailExchangeFailed;
    CopyOut(account->emailAddress, emailAddressOut);
    CopyOut(account->smtpServer, smtpServerOut);
    return cvd::mail::kMailSent;
  } catch (...) {
    return cvd::mail::kMailExchangeFailed;
  }
}
