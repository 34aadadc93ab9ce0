/*
 * Stores the trap viewer's login as a name and a password hash, and checks a password against such
 * a hash. A save refuses empty input, then hashes, connects and updates in that order, so a
 * failure at one step leaves the later ones undone.
 */
#include "libs/insthooks/viewer_login.h"

#include <crypt.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "db/odbc/database.h"

namespace cvd::insthooks {

std::string HashPassword(std::string_view password) {
  char salt[CRYPT_GENSALT_OUTPUT_SIZE] = {};
  // A null prefix asks for the system's preferred method, with random bytes from the kernel.
  if (crypt_gensalt_rn(nullptr, 0, nullptr, 0, salt, sizeof salt) == nullptr) return {};
  // crypt_data is too large to put on the stack lightly, and make_unique zeroes it, as crypt_r
  // needs before its first use.
  auto data = std::make_unique<crypt_data>();
  std::string phrase(password);
  const char* hash = crypt_r(phrase.c_str(), salt, data.get());
  // crypt reports failure by null or by a text that starts with an asterisk, depending on the
  // library.
  if (hash == nullptr || hash[0] == '*') return {};
  return hash;
}

bool PasswordMatches(std::string_view password, const std::string& hash) {
  if (hash.empty() || hash[0] == '*') return false;
  auto data = std::make_unique<crypt_data>();
  std::string phrase(password);
  // The stored hash serves as the setting: crypt reads method and salt from its start, so the
  // right password gives the same text again.
  const char* again = crypt_r(phrase.c_str(), hash.c_str(), data.get());
  return again != nullptr && hash == again;
}

namespace {

// A database error, shown with the driver's text alone.
void ShowError(ui::Prompt& prompt, const char* text) {
  prompt.show({.title = "", .text = text, .icon = ui::Icon::None, .buttons = ui::Buttons::Ok});
}

}  // namespace

int SaveViewerLogin(std::string_view source, std::string_view userName, std::string_view password,
                    ui::Prompt& prompt) {
  if (userName.empty() || password.empty()) return kLoginRefused;
  std::string hash = HashPassword(password);
  if (hash.empty()) return kLoginStatementFailed;
  // Declared before the connection so that it outlives it.
  std::unique_ptr<db::Environment> env;
  std::unique_ptr<db::Connection> connection;
  try {
    env = std::make_unique<db::Environment>();
    connection = std::make_unique<db::Connection>(*env, source, std::chrono::seconds(5));
  } catch (const db::DbError& error) {
    ShowError(prompt, error.what());
    return kLoginNoDatabase;
  }
  try {
    connection->execute("UPDATE Security SET Username = ?, Password = ?",
                        {std::string(userName), hash});
  } catch (const db::DbError& error) {
    ShowError(prompt, error.what());
    return kLoginStatementFailed;
  }
  return kLoginSaved;
}

}  // namespace cvd::insthooks
