// libcvdMail.so as its callers see it: one plain-text e-mail over SMTP, a test of an SMTP
// server, and the default mail account of the current user. Texts are NUL-terminated bytes.
//
// Results: 42 sent (or tested) and QUIT answered; 22 the server could not be reached or did
// not accept the greeting; 23 the exchange failed after the greeting (the message was not
// accepted); 24 the message went through but QUIT was not answered with 221.
// fnGetDefaultMailSettings: 42 both values found, 23 otherwise.
#pragma once

#define CVD_MAIL_API extern "C" __attribute__((visibility("default")))

namespace cvd::mail {
inline constexpr int kMailSent = 42;
inline constexpr int kMailNotConnected = 22;
inline constexpr int kMailExchangeFailed = 23;
inline constexpr int kMailQuitFailed = 24;
// The two buffers of fnGetDefaultMailSettings hold at least this many bytes.
inline constexpr int kMailSettingBytes = 255;
}  // namespace cvd::mail

// Sends `body` from `from` to `to` through the SMTP server `server` (name or dotted IPv4
// address, port 25) with the subject line `subject`.
CVD_MAIL_API int fnSendQwMail(const char* from, const char* to, const char* body,
                              const char* server, const char* subject);
// Connects to `server`, greets it and says QUIT; the other arguments are not used.
CVD_MAIL_API int fnTestMail(const char* from, const char* to, const char* body, const char* server,
                            const char* subject);
// Fills the two caller buffers (at least 255 bytes each) with the sender address and the SMTP
// server of the current user's default mail account.
CVD_MAIL_API int fnGetDefaultMailSettings(char* emailAddressOut, char* smtpServerOut);
