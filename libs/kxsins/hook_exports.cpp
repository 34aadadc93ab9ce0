// The installer-hook exports of libKxsIns.so: plain C names over cvd_insthooks, working on
// this machine's registry, service manager and system data sources.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "libs/insthooks/bridges.h"
#include "libs/insthooks/data_source.h"
#include "libs/insthooks/service_helpers.h"
#include "libs/insthooks/terminal_prompt.h"
#include "libs/insthooks/uninstall.h"
#include "libs/insthooks/viewer_login.h"
#include "libs/kxsins/kxsins_api.h"

namespace hooks = cvd::insthooks;

namespace {

// Runs `work` at once, so the lambdas below can capture by reference. Each export picks the
// `failure` value its caller gets when something throws; where that is 0, an exception looks the
// same as an ordinary 0.
template <typename Work>
std::int32_t Guarded(std::int32_t failure, Work&& work) {
  try {
    return work();
  } catch (...) {
    // Nothing may unwind into a C caller.
    return failure;
  }
}

// The question whether to keep the settings, answered beforehand by the install that takes a
// first installation away again (CVD_UNINSTALL_KEEP_SETTINGS=no), else asked.
std::optional<bool> KeepSettingsGiven() {
  // Only the exact text "no" answers the question. An unset variable or another spelling such as
  // "NO" gives nullopt, and the question is left to the prompt.
  const char* given = std::getenv("CVD_UNINSTALL_KEEP_SETTINGS");
  if (given != nullptr && std::strcmp(given, "no") == 0) return false;
  return std::nullopt;
}

}  // namespace

// The parameters are part of the C signature and are not used. The result is 0 in each case, so
// the caller cannot tell from it whether the hook threw.
std::int32_t UninstInitialize(void*, std::int32_t, std::int32_t) {
  return Guarded(0, [] {
    hooks::TerminalPrompt prompt(KeepSettingsGiven());
    hooks::ManagerUninstInitialize({cvd::reg::Registry::Machine(), prompt});
    return 0;
  });
}

std::int32_t UninstUnInitialize(std::int32_t, std::int32_t, std::int32_t) {
  return Guarded(0, [] {
    // No answer is passed in here: CVD_UNINSTALL_KEEP_SETTINGS is read by UninstInitialize only.
    hooks::TerminalPrompt prompt;
    hooks::ManagerUninstUnInitialize({cvd::reg::Registry::Machine(), prompt});
    return 0;
  });
}

std::int32_t CheckSCManager() {
  // The hooks:: prefix is needed, since the plain name would call this export again without end.
  // The same holds for the other exports that share a name with their hook.
  return Guarded(0, [] { return hooks::CheckSCManager(); });
}

std::int32_t CheckReceiverService() {
  return Guarded(0, [] { return hooks::CheckReceiverService(); });
}

std::int32_t CheckServiceStatus(const char* service) {
  if (service == nullptr) return 0;
  return Guarded(0, [&] { return hooks::CheckServiceStatus(service); });
}

// Returns an error code in which 0 stands for success, so a null name or an exception must give a
// nonzero value and not the 0 used by most exports here.
std::int32_t StopAndRemoveService(const char* service) {
  if (service == nullptr) return static_cast<std::int32_t>(cvd::win32::kErrorInvalidParameter);
  return Guarded(static_cast<std::int32_t>(cvd::win32::kErrorInvalidParameter),
                 [&] { return static_cast<std::int32_t>(hooks::StopAndRemoveService(service)); });
}

std::int32_t StartReceiverService() {
  return Guarded(0, [] { return hooks::StartReceiverService(); });
}

std::int32_t QWCreateDsn(const char* databaseFile) {
  if (databaseFile == nullptr) return 0;
  return Guarded(0, [&] { return hooks::CreateEventDataSource(databaseFile) ? 1 : 0; });
}

// A null name or password is passed on as empty text and not refused. An exception is reported as
// kLoginStatementFailed.
std::int32_t SaveUserInfo(const char* userName, const char* password) {
  return Guarded(hooks::kLoginStatementFailed, [&] {
    hooks::TerminalPrompt prompt;
    return hooks::SaveViewerLogin(hooks::kViewerDataSource, userName ? userName : "",
                                  password ? password : "", prompt);
  });
}

std::int32_t cvdExImImportVB(const char* folder) {
  if (folder == nullptr) return 0;
  return Guarded(0, [&] { return hooks::ImportDefaultCategories(folder) ? 1 : 0; });
}

// No size is passed, so `out` must have room for the parent path and its terminator. It is written
// only after the path has been worked out, so it stays unchanged if that throws.
std::int32_t GetParentDirectory(const char* path, char* out) {
  if (path == nullptr || out == nullptr) return 0;
  return Guarded(0, [&] {
    std::string parent = hooks::ParentDirectory(path);
    std::memcpy(out, parent.c_str(), parent.size() + 1);
    return 1;
  });
}

// Both buffers are required; if either is null, nothing is looked up. A result of 0 can also mean
// that the hook reported failure or threw.
std::int32_t GetDefaultMailSettings(char* emailAddressOut, char* smtpServerOut) {
  if (emailAddressOut == nullptr || smtpServerOut == nullptr) return 0;
  return Guarded(
      0, [&] { return hooks::DefaultMailSettings(emailAddressOut, smtpServerOut) ? 1 : 0; });
}
