// The exports of libKxvIns.so: plain C names over the viewer's hooks in cvd_insthooks. The
// viewer's install folder read by the first hook is kept for the second.
#include <mutex>

#include "libs/insthooks/data_source.h"
#include "libs/insthooks/terminal_prompt.h"
#include "libs/insthooks/uninstall.h"
#include "libs/insthooks/viewer_login.h"
#include "libs/kxvins/kxvins_api.h"

namespace hooks = cvd::insthooks;

namespace {
std::mutex gMutex;
hooks::ViewerState gViewer;
}  // namespace

std::int32_t UninstInitialize(void*, std::int32_t, std::int32_t) {
  try {
    std::lock_guard lock(gMutex);
    hooks::TerminalPrompt prompt;
    hooks::ViewerUninstInitialize({cvd::reg::Registry::Machine(), prompt}, gViewer);
  } catch (...) {
    // The hooks never fail, and nothing may unwind into a C caller.
  }
  return 0;
}

std::int32_t UninstUnInitialize(std::int32_t, std::int32_t, std::int32_t) {
  try {
    std::lock_guard lock(gMutex);
    hooks::TerminalPrompt prompt;
    hooks::ViewerUninstUnInitialize({cvd::reg::Registry::Machine(), prompt}, gViewer);
  } catch (...) {
  }
  return 0;
}

std::int32_t SaveUserInfo(const char* userName, const char* password) {
  try {
    hooks::TerminalPrompt prompt;
    return hooks::SaveViewerLogin(hooks::kViewerDataSource, userName ? userName : "",
                                  password ? password : "", prompt);
  } catch (...) {
    return hooks::kLoginStatementFailed;
  }
}
