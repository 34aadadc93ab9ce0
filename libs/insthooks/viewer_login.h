// The trap viewer's login in the table Security of the data source kxwdb. The password is
// kept as a salted crypt(3) hash, never as written.
#pragma once

#include <string>
#include <string_view>

#include "ui/prompt.h"

namespace cvd::insthooks {

inline constexpr int kLoginSaved = 0;
inline constexpr int kLoginNoDatabase = 1;
inline constexpr int kLoginStatementFailed = 2;
inline constexpr int kLoginRefused = 3;  // no user name or no password given

// A salted hash of `password` in crypt(3)'s form, with the system's preferred method.
// Empty when hashing failed.
std::string HashPassword(std::string_view password);
// True when `hash` is a crypt(3) hash of `password`.
bool PasswordMatches(std::string_view password, const std::string& hash);

// Sets Username and Password of every row of Security. A database error is shown through
// `prompt` with the driver's text.
int SaveViewerLogin(std::string_view source, std::string_view userName, std::string_view password,
                    ui::Prompt& prompt);

}  // namespace cvd::insthooks
