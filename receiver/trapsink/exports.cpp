// libtrapsink.so: the receiver's flat exports over one process-wide configuration record,
// log and receiver.
#include <cstring>

#include "receiver/alerts/alert_engine.h"
#include "receiver/core/config_file.h"
#include "receiver/core/receiver.h"
#include "receiver/core/trapsink.h"
#include "receiver/trapsink/run_hooks_wiring.h"
#include "receiver/trapsink/trapsink_exports.h"
#include "receiver/viewers/viewer_thread.h"

// C linkage keeps the names unmangled, as dlsym lookups by plain name need; default visibility
// keeps them exported even in a build that hides symbols.
#define TRAPSINK_API extern "C" __attribute__((visibility("default")))

namespace {

using namespace cvd::receiver;

// Member order matters: members are built top to bottom, and the later ones are handed config,
// log, clock or actions, which must exist by then. Lambdas hold this, so the object must stay at
// one address.
struct TrapSink {
  TrapSink() {
    ResetConfig(config);
    receiver.setRunHooks(WholeReceiverRunHooks());
    DbActionHooks hooks = alerts.hooks();
    // putItem takes the pointer by reference: when the viewer's queue is closed or full it returns
    // false and the item stays with the caller.
    hooks.forward = [this](std::unique_ptr<ActionItem>& item) { return viewer.putItem(item); };
    hooks.forwarding = [this] { return viewer.hasViewers(); };
    receiver.setDbActionHooks(std::move(hooks));
    receiver.setViewerThread(&viewer);
  }
  QwrxConfig config;
  ReceiverLog log;
  PacingClock clock{PacingClock::SecondOfThisProcess()};
  Receiver receiver{config, log, clock};
  ActionRunner actions{log};
  AlertEngine alerts{log, actions, ReloadFlags(), [this] { return receiver.store(); }};
  ViewerThread viewer{config, log, clock};
};

// The static is initialized once even when threads race for the first call, and holding a pointer
// means that no destructor runs at exit.
TrapSink& Sink() {
  static TrapSink* sink = new TrapSink;  // lives as long as the process: threads may use it
  return *sink;
}

// The record is set up when the library is loaded, before any call.
[[maybe_unused]] const bool kLoaded = (Sink(), true);

}  // namespace

TRAPSINK_API int QwrxStartRxer(char* installDir) { return Sink().receiver.run(installDir); }

// The status is a constant: it does not tell whether QwrxStartRxer has returned.
TRAPSINK_API int QwrxStopRxer() {
  Sink().receiver.requestStop();
  return kStatusStopped;
}

// Keeps only the low eight bits: -1 is stored as 255, which ListenerPort still reads as on.
TRAPSINK_API int QwrxSetQww(int flag) {
  Sink().config.qww = static_cast<std::uint8_t>(flag);
  return 1;
}

TRAPSINK_API int QwrxSetKxw(int flag) {
  Sink().config.kxw = static_cast<std::uint8_t>(flag);
  return 1;
}

TRAPSINK_API int QwrxSetArchive(bool archive) {
  Sink().config.archive = archive ? 1 : 0;
  return 1;
}

TRAPSINK_API int QwrxSetSyslog(int flag) {
  Sink().config.syslog = static_cast<std::uint8_t>(flag);
  return 1;
}

TRAPSINK_API int QwrxSetLogSize(int kb) {
  Sink().config.logSizeKb = kb;
  return 1;
}

// The level goes to both the record and the live log; writing debugLevel through the pointer from
// QwrxGetConfig does not call setLevel.
TRAPSINK_API int QwrxSetDebug(int level) {
  Sink().config.debugLevel = static_cast<std::uint8_t>(level);
  Sink().log.setLevel(level);
  return 1;
}

TRAPSINK_API int QwrxSetProductInfo(const char* name, const char* version) {
  CopyField(Sink().config.prodName, name);
  CopyField(Sink().config.prodVer, version);
  return 1;
}

TRAPSINK_API int QwrxSetInfo(int trapsPort, int viewerPort) {
  Sink().config.trapsPort = trapsPort;
  Sink().config.viewerPort = viewerPort;
  return 1;
}

TRAPSINK_API int QwrxSetDbDSN(const char* dsn) {
  CopyField(Sink().config.dbName, dsn);
  return 1;
}

TRAPSINK_API int QwrxSetQwwDbInfo(int days, int ackHours) {
  Sink().config.eventDaysToKeep = days;
  Sink().config.eventAckHours = ackHours;
  return 1;
}

TRAPSINK_API int QwrxSetKxwDbInfo(int days, int ackHours) {
  Sink().config.trapDaysToKeep = days;
  Sink().config.trapAckHours = ackHours;
  return 1;
}

TRAPSINK_API int QwrxSetQwwAgtPingFreqMin(int minutes) {
  Sink().config.agentPingMinutes = minutes;
  return 1;
}

TRAPSINK_API QwrxConfig* QwrxGetConfig() { return &Sink().config; }

// Fills the caller's record; the shared one changes only when the pointer from QwrxGetConfig is
// passed.
TRAPSINK_API int QwrxReadConfig(const char* dir, QwrxConfig* record) {
  if (dir == nullptr || record == nullptr) return kStatusUnavailable;
  return ReadConfigFile(dir, *record, Sink().log);
}

TRAPSINK_API int QwrxWriteConfig(const char* dir, QwrxConfig* record) {
  if (dir == nullptr || record == nullptr) return kStatusUnavailable;
  return WriteConfigFile(dir, *record, Sink().log);
}

TRAPSINK_API int QwrxCommitConfig(char* dir) {
  if (dir == nullptr) return 0;
  // An empty name becomes "." in the caller's own buffer, which must therefore be writable and
  // hold at least two bytes.
  if (dir[0] == '\0') {
    dir[0] = '.';
    dir[1] = '\0';
  }
  return WriteConfigFile(dir, Sink().config, Sink().log);
}

TRAPSINK_API int cvdModuleRegistration(ModuleRegistrationInfo* info) {
  if (info == nullptr) return 0;
  // These strings must match the exported names letter for letter to be usable with dlsym.
  CopyField(info->startFunction, "QwrxStartRxer");
  CopyField(info->stopFunction, "QwrxStopRxer");
  info->flags = -1;
  return 1;
}
