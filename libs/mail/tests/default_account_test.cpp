// The default mail account from the current user's registry branch.
#include "libs/mail/default_account.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "libs/mail/mail_api.h"
#include "testsupport/temp_dir.h"

namespace cvd::mail {
namespace {

// The two branches an account can come from. The cases below expect the Outlook one to win when
// both hold a complete account.
constexpr const char* kOutlook = "Software\\Microsoft\\Office\\Outlook\\OMI Account Manager";
constexpr const char* kInternet = "Software\\Microsoft\\Internet Account Manager";

// An account as a test writes it; an empty optional leaves that registry value out altogether.
struct Account {
  const char* manager;
  std::string name;
  std::optional<std::string> server;
  std::optional<std::string> address;
};

// Writes the account's name as its manager's default, then the account's own key below "Accounts",
// such as "Software\Microsoft\Internet Account Manager\Accounts\Home". Storing a second account
// for the same manager would replace the default. A failed ASSERT leaves this function only; the
// calling test goes on.
void Store(const reg::Registry& registry, const Account& account) {
  reg::Key key;
  ASSERT_EQ(
      registry.createKey(reg::Hive::CurrentUser, account.manager, reg::access::kAllAccess, key), 0);
  ASSERT_EQ(key.set("Default Mail Account", reg::Value::String(account.name)), 0);
  reg::Key sub;
  ASSERT_EQ(registry.createKey(reg::Hive::CurrentUser,
                               std::string(account.manager) + "\\Accounts\\" + account.name,
                               reg::access::kAllAccess, sub),
            0);
  if (account.server) {
    ASSERT_EQ(sub.set("SMTP Server", reg::Value::String(*account.server)), 0);
  }
  if (account.address) {
    ASSERT_EQ(sub.set("SMTP Email Address", reg::Value::String(*account.address)), 0);
  }
}

// `server` and `address` must be both set or both empty, because the test looks at `server` alone
// to decide whether an account is expected.
struct AccountCase {
  const char* name;
  std::vector<Account> stored;
  std::optional<std::string> server;  // nothing: no account found
  std::optional<std::string> address;
};
// Lets a failure message show the case's name in place of the raw bytes of the struct.
void PrintTo(const AccountCase& c, std::ostream* out) { *out << c.name; }

class DefaultAccountTest : public ::testing::TestWithParam<AccountCase> {};

TEST_P(DefaultAccountTest, ComesFromTheFirstCompleteAccount) {
  cvd::testing::TempDir root;
  // The registry lives in a fresh directory for each case, so no case sees the accounts of
  // another.
  reg::Registry registry = reg::Registry::Open(root.path());
  for (const Account& account : GetParam().stored) Store(registry, account);
  std::optional<MailAccount> found = ReadDefaultMailAccount(registry);
  // Once this holds, a found account implies an expected server, so the dereferences below are
  // valid.
  ASSERT_EQ(found.has_value(), GetParam().server.has_value());
  if (!found) return;
  EXPECT_EQ(found->smtpServer, *GetParam().server);
  EXPECT_EQ(found->emailAddress, *GetParam().address);
}

// The two sides of the length limit: a value of 254 characters is read, while one of 255 makes the
// account count as incomplete.
const std::string k254(254, 's');
const std::string k255(255, 's');

// An account counts only when it has both values, and halves from two managers are not combined:
// in NeitherComplete one has the address and the other the server, and nothing is found. In
// DefaultNamesMissingAccount the "Gone" key exists but holds neither value, so the reader moves on
// to the Internet account.
INSTANTIATE_TEST_SUITE_P(
    Accounts, DefaultAccountTest,
    ::testing::Values(
        AccountCase{"None", {}, std::nullopt, std::nullopt},
        AccountCase{
            "Outlook", {{kOutlook, "Work", "smtp.work", "me@work"}}, "smtp.work", "me@work"},
        AccountCase{"OutlookBeforeInternet",
                    {{kOutlook, "Work", "smtp.work", "me@work"},
                     {kInternet, "Home", "smtp.home", "me@home"}},
                    "smtp.work",
                    "me@work"},
        AccountCase{"InternetWhenOutlookLacksAddress",
                    {{kOutlook, "Work", "smtp.work", std::nullopt},
                     {kInternet, "Home", "smtp.home", "me@home"}},
                    "smtp.home",
                    "me@home"},
        AccountCase{"NeitherComplete",
                    {{kOutlook, "Work", std::nullopt, "me@work"},
                     {kInternet, "Home", "smtp.home", std::nullopt}},
                    std::nullopt,
                    std::nullopt},
        AccountCase{"DefaultNamesMissingAccount",
                    {{kInternet, "Home", "smtp.home", "me@home"}, {kOutlook, "Gone", {}, {}}},
                    "smtp.home",
                    "me@home"},
        AccountCase{"LongestValueFits", {{kInternet, "A", k254, "me@a"}}, k254, "me@a"},
        AccountCase{
            "LongerValueIsNotRead", {{kInternet, "A", k255, "me@a"}}, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultAccountExportTest, FillsTheCallersBuffers) {
  cvd::testing::TempDir root;
  // Points the library at the temporary registry, and is set before the library is loaded.
  cvd::testing::ScopedEnv machine("CVD_ROOT", root.path().string());
  void* library = dlopen(CVD_MAIL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto read = reinterpret_cast<int (*)(char*, char*)>(dlsym(library, "fnGetDefaultMailSettings"));
  ASSERT_NE(read, nullptr);
  char address[256], server[256];
  // Nothing is stored yet, so the first call reports failure.
  EXPECT_EQ(read(address, server), kMailExchangeFailed);
  // The library is already loaded, so this also shows that a later call sees accounts stored after
  // an earlier one.
  Store(reg::Registry::Open(root.path()), {kInternet, "Home", "smtp.home", "me@home"});
  // Fills the buffers with non-zero bytes, so the string comparisons below fail if the library
  // leaves out a terminating null.
  std::memset(address, 'x', sizeof address);
  std::memset(server, 'x', sizeof server);
  EXPECT_EQ(read(address, server), kMailSent);
  EXPECT_STREQ(address, "me@home");
  EXPECT_STREQ(server, "smtp.home");
  dlclose(library);
}

}  // namespace
}  // namespace cvd::mail
