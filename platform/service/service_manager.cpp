/*
 * Keeps service definitions in the registry and run state in a folder per service, and carries out
 * the manager's calls on them directly in the calling process. OpenSCManager turns the requested
 * rights into a handle, CreateService and OpenService derive service handles from it, and later
 * calls check the rights recorded in the handle before they touch anything. Starting and
 * controlling are handshakes through the run folder: the caller writes arguments or a control
 * word, then polls the status that the service process publishes. Deletion is a mark in the
 * registry, which later calls turn into removal once the service reads as stopped.
 */
#include "platform/service/service_manager.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/admin/admin.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/service/image_path.h"
#include "platform/service/run_state.h"

namespace cvd::service {

using win32::SetLastError;

// What a handle stands for, of the manager or of one service. It holds its own root and registry
// object and no pointer to the manager's state, so a service handle stays usable after the manager
// handle is closed.
struct ScHandle::State {
  bool isManager = true;
  // Empty for a manager handle, so keyPath() and runFolder() make sense for service handles only.
  std::string name;
  // Specific rights, with the generic bits already mapped away; HandleState compares against
  // these.
  std::uint32_t access = 0;
  std::filesystem::path root;
  reg::Registry registry;

  State(reg::Registry r, std::filesystem::path folder)
      : root(std::move(folder)), registry(std::move(r)) {}
  std::string keyPath() const { return std::string(kServicesKey) + "\\" + name; }
  RunFolder runFolder() const { return RunFolder(root, name); }
};

// These are defined here and not in the header because unique_ptr needs the complete State to
// destroy it.
ScHandle::ScHandle() = default;
ScHandle::~ScHandle() = default;
ScHandle::ScHandle(ScHandle&&) noexcept = default;
ScHandle& ScHandle::operator=(ScHandle&&) noexcept = default;
void ScHandle::close() { state_.reset(); }

// state_ is private to ScHandle, and this friend lets the functions here fill it.
ScHandle MakeHandle(std::unique_ptr<ScHandle::State> state) {
  ScHandle handle;
  handle.state_ = std::move(state);
  return handle;
}

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint32_t kReadControl = 0x00020000;

// Adds the specific rights that each generic bit stands for, then strips the generic bits.
// kGenericRead becomes 0x0001 | 0x0004 | 0x0010 = 0x0015, which lies wholly within
// kManagerUserRights; kGenericExecute becomes 0x0009, whose lock bit does not.
std::uint32_t MapManagerRights(std::uint32_t access) {
  if (access & kGenericRead)
    access |= kManagerConnect | kManagerEnumerateService | kManagerQueryLockStatus;
  if (access & kGenericWrite) access |= kManagerCreateService | kManagerModifyBootConfig;
  if (access & kGenericExecute) access |= kManagerConnect | kManagerLock;
  if (access & kGenericAll) access |= kManagerAllAccess;
  return access & ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll);
}

// The same mapping for service handles. kGenericRead gives 0x0001 | 0x0004 | 0x0080 | 0x0008 =
// 0x008D, and kGenericWrite gives 0x0002. The generic bits have to go, or the test against
// kServiceUserRights would count them as administrator rights.
std::uint32_t MapServiceRights(std::uint32_t access) {
  if (access & kGenericRead)
    access |= kServiceQueryConfig | kServiceQueryStatus | kServiceInterrogate |
              kServiceEnumerateDependents;
  if (access & kGenericWrite) access |= kServiceChangeConfig;
  if (access & kGenericExecute)
    access |= kServiceStart | kServiceStop | kServicePauseContinue | kServiceUserDefinedControl;
  if (access & kGenericAll) access |= kServiceAllAccess;
  return access & ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll);
}

// Rights anyone may have; everything else needs an administrator.
constexpr std::uint32_t kManagerUserRights =
    kManagerConnect | kManagerEnumerateService | kManagerQueryLockStatus | kReadControl;
constexpr std::uint32_t kServiceUserRights = kServiceQueryConfig | kServiceQueryStatus |
                                             kServiceEnumerateDependents | kServiceInterrogate |
                                             kServiceUserDefinedControl | kReadControl;

// Returns false so that a bool call can fail in one statement. Calls that return a handle write
// "Fail(code), ScHandle()": the comma drops the false and gives back an invalid handle.
bool Fail(long code) {
  SetLastError(code);
  return false;
}

// The state behind a manager handle (manager true) or a service handle, when the handle was
// opened with `right`; otherwise null with the error set.
const ScHandle::State* HandleState(const ScHandle& handle, bool manager, std::uint32_t right) {
  const auto* state = handle.state();
  if (!state || state->isManager != manager) {
    SetLastError(win32::kErrorInvalidHandle);
    return nullptr;
  }
  // All bits of right must be present, not just one. A right of 0 would pass here, so
  // ControlService refuses that case beforehand.
  if ((state->access & right) != right) {
    SetLastError(win32::kErrorAccessDenied);
    return nullptr;
  }
  return state;
}

const ScHandle::State* ServiceState(const ScHandle& handle, std::uint32_t right) {
  return HandleState(handle, false, right);
}

// Returns the error code and leaves the last error alone, since it also runs inside registry
// updates and in probes where a missing service is no failure. Only "not found" is translated;
// other registry errors pass through.
long OpenDefinition(const ScHandle::State& state, std::uint32_t rights, reg::Key& key) {
  long rc = state.registry.openKey(reg::Hive::LocalMachine, state.keyPath(), rights, key);
  return rc == win32::kErrorFileNotFound ? win32::kErrorServiceDoesNotExist : rc;
}

// A value that cannot be read comes back empty, and the caller chooses the default.
std::optional<std::uint32_t> ReadDword(const reg::Key& key, const char* name) {
  reg::Value value;
  if (key.query(name, value) != win32::kErrorSuccess) return std::nullopt;
  return value.dword();
}

// A missing value and an empty one look the same to callers: both give an empty string.
std::string ReadText(const reg::Key& key, const char* name) {
  reg::Value value;
  if (key.query(name, value) != win32::kErrorSuccess) return {};
  return value.text().value_or("");
}

bool MarkedForDelete(const reg::Key& key) { return ReadDword(key, "DeleteFlag").value_or(0) != 0; }

// Read anew for each start and control, so a changed time-out applies from the next call on. A
// missing key or value gives 30000 ms.
std::chrono::milliseconds PipeTimeout(const ScHandle::State& state) {
  reg::Key key;
  std::uint32_t ms = kDefaultPipeTimeoutMs;
  if (state.registry.openKey(reg::Hive::LocalMachine, kControlKey, reg::access::kRead, key) ==
      win32::kErrorSuccess)
    ms = ReadDword(key, kPipeTimeoutValue).value_or(kDefaultPipeTimeoutMs);
  return std::chrono::milliseconds(ms);
}

// Removes a service marked for delete once it reads as stopped. True when it is gone.
bool FinishPendingDelete(const ScHandle::State& state) {
  reg::Key key;
  if (OpenDefinition(state, reg::access::kRead, key) != win32::kErrorSuccess) return true;
  // False covers two cases, a service that is not marked and one that is marked but still runs; in
  // both the definition stays.
  if (!MarkedForDelete(key)) return false;
  key.close();
  RunFolder folder = state.runFolder();
  if (CurrentStatus(folder).currentState != kStopped) return false;
  state.registry.deleteKey(reg::Hive::LocalMachine, state.keyPath(), true);
  folder.remove();
  return true;
}

// The name becomes both a registry key component and a folder name, so separators and the dot
// names are refused: they would lead to another key or folder. The limit counts bytes: 256 pass,
// 257 do not.
bool ValidServiceName(std::string_view name) {
  return !name.empty() && name.size() <= 256 &&
         name.find_first_of("/\\") == std::string_view::npos && name != "." && name != "..";
}

// Serialises starts of one service between processes.
class StartLock {
 public:
  explicit StartLock(const RunFolder& folder) : fd_(folder.openStartLock()) {
    // Blocks until the other holder is done. Closing the descriptor drops the lock, and so does
    // the end of the process, so a starter that crashes leaves none behind.
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~StartLock() {
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_ = -1;
};

}  // namespace

ScHandle OpenSCManager(std::uint32_t desiredAccess) {
  std::uint32_t access = MapManagerRights(desiredAccess);
  // Administrator rights are checked once, when the handle is opened; later calls rely on the
  // access bits stored in it. One bit outside the user rights is enough to need an administrator.
  if ((access & ~kManagerUserRights) && !admin::IsUserAdministrator()) {
    SetLastError(win32::kErrorAccessDenied);
    return {};
  }
  auto root = reg::Registry::DefaultRoot();
  reg::Registry registry = reg::Registry::Open(root);
  if (long rc = registry.status()) {
    SetLastError(rc);
    return {};
  }
  auto state = std::make_unique<ScHandle::State>(std::move(registry), root);
  state->access = access;
  SetLastError(win32::kErrorSuccess);
  return MakeHandle(std::move(state));
}

namespace {

ScHandle ServiceHandleFor(const ScHandle::State& manager, std::string_view name,
                          std::uint32_t access) {
  // The registry object is copied here, not shared by reference. No rights are checked: that is
  // left to the caller.
  auto state = std::make_unique<ScHandle::State>(manager.registry, manager.root);
  state->isManager = false;
  state->name = std::string(name);
  state->access = access;
  return MakeHandle(std::move(state));
}

const ScHandle::State* ManagerState(const ScHandle& manager, std::uint32_t right) {
  return HandleState(manager, true, right);
}

}  // namespace

// Needs no administrator check of its own: kManagerCreateService is outside kManagerUserRights, so
// OpenSCManager has already made that check for any handle that carries it.
ScHandle CreateService(const ScHandle& manager, std::string_view name, std::uint32_t desiredAccess,
                       const ServiceConfig& config) {
  const auto* mgr = ManagerState(manager, kManagerCreateService);
  if (!mgr) return {};
  if (!ValidServiceName(name)) return Fail(win32::kErrorInvalidName), ScHandle();
  if (config.imagePath.empty()) return Fail(win32::kErrorInvalidParameter), ScHandle();
  // Built before the service exists because its state supplies the key path; if the update fails,
  // it is simply dropped.
  ScHandle handle = ServiceHandleFor(*mgr, name, MapServiceRights(desiredAccess));
  const auto& state = *handle.state();
  long rc = mgr->registry.update([&]() -> long {
    reg::Key key;
    // A name whose deletion is still pending cannot be reused until the old definition is gone,
    // and gets an error of its own to tell it from a live service.
    if (OpenDefinition(state, reg::access::kRead, key) == win32::kErrorSuccess)
      return MarkedForDelete(key) ? win32::kErrorServiceMarkedForDelete
                                  : win32::kErrorServiceExists;
    bool created = false;
    if (long r = mgr->registry.createKey(reg::Hive::LocalMachine, state.keyPath(),
                                         reg::access::kAllAccess, key, &created))
      return r;
    const std::pair<const char*, reg::Value> values[] = {
        {"Type", reg::Value::Dword(config.serviceType)},
        {"Start", reg::Value::Dword(config.startType)},
        {"ErrorControl", reg::Value::Dword(config.errorControl)},
        {"ImagePath", reg::Value::ExpandString(config.imagePath)},
        {"DisplayName",
         reg::Value::String(config.displayName.empty() ? std::string(name) : config.displayName)},
        {"ObjectName", reg::Value::String("LocalSystem")},
    };
    for (const auto& [valueName, value] : values)
      if (long r = key.set(valueName, value)) return r;
    return win32::kErrorSuccess;
  });
  if (rc != win32::kErrorSuccess) return Fail(rc), ScHandle();
  state.runFolder().remove();  // nothing of an earlier service of this name
  SetLastError(win32::kErrorSuccess);
  return handle;
}

ScHandle OpenService(const ScHandle& manager, std::string_view name, std::uint32_t desiredAccess) {
  const auto* mgr = ManagerState(manager, kManagerConnect);
  if (!mgr) return {};
  if (!ValidServiceName(name)) return Fail(win32::kErrorInvalidName), ScHandle();
  std::uint32_t access = MapServiceRights(desiredAccess);
  // For example, kGenericExecute maps to 0x0170, which includes kServiceStart, so it needs an
  // administrator, while kServiceUserDefinedControl alone does not.
  if ((access & ~kServiceUserRights) && !admin::IsUserAdministrator())
    return Fail(win32::kErrorAccessDenied), ScHandle();
  ScHandle handle = ServiceHandleFor(*mgr, name, access);
  reg::Key key;
  if (long rc = OpenDefinition(*handle.state(), reg::access::kRead, key))
    return Fail(rc), ScHandle();
  // Closed first because the next call may delete this very key. A marked service that still runs
  // is not removed there and can be opened, for instance to stop it.
  key.close();
  if (FinishPendingDelete(*handle.state()))
    return Fail(win32::kErrorServiceDoesNotExist), ScHandle();
  SetLastError(win32::kErrorSuccess);
  return handle;
}

// Succeeds once the mark is set, whether or not the service is gone yet. A stopped service is
// removed right away by FinishPendingDelete; a running one stays until a later call finds it
// stopped.
bool DeleteService(const ScHandle& service) {
  const auto* state = ServiceState(service, kDelete);
  if (!state) return false;
  long rc = state->registry.update([&]() -> long {
    reg::Key key;
    if (long r = OpenDefinition(*state, reg::access::kAllAccess, key)) return r;
    if (MarkedForDelete(key)) return win32::kErrorServiceMarkedForDelete;
    return key.set("DeleteFlag", reg::Value::Dword(1));
  });
  if (rc != win32::kErrorSuccess) return Fail(rc);
  FinishPendingDelete(*state);
  SetLastError(win32::kErrorSuccess);
  return true;
}

bool QueryServiceStatus(const ScHandle& service, ServiceStatus& status) {
  const auto* state = ServiceState(service, kServiceQueryStatus);
  if (!state) return false;
  // Taken before the clean-up, which may remove the run folder, so the caller still sees the final
  // status of a service that goes away in this call. The definition is not needed for it, so the
  // query also succeeds on a handle whose service has been removed.
  status = CurrentStatus(state->runFolder());
  FinishPendingDelete(*state);
  SetLastError(win32::kErrorSuccess);
  return true;
}

// Number values that cannot be read get the same defaults as a fresh ServiceConfig. When the
// definition cannot be opened, config is left untouched.
bool QueryServiceConfig(const ScHandle& service, ServiceConfig& config) {
  const auto* state = ServiceState(service, kServiceQueryConfig);
  if (!state) return false;
  reg::Key key;
  if (long rc = OpenDefinition(*state, reg::access::kRead, key)) return Fail(rc);
  config.serviceType = ReadDword(key, "Type").value_or(kWin32OwnProcess);
  config.startType = ReadDword(key, "Start").value_or(kDemandStart);
  config.errorControl = ReadDword(key, "ErrorControl").value_or(kErrorControlNormal);
  config.imagePath = ReadText(key, "ImagePath");
  config.displayName = ReadText(key, "DisplayName");
  SetLastError(win32::kErrorSuccess);
  return true;
}

bool ChangeServiceConfig(const ScHandle& service, const ServiceConfigChange& change) {
  const auto* state = ServiceState(service, kServiceChangeConfig);
  if (!state) return false;
  // An empty path is refused since StartService could not run it. An empty display name is
  // allowed; EnumServicesStatus then shows the service name.
  if (change.imagePath && change.imagePath->empty()) return Fail(win32::kErrorInvalidParameter);
  long rc = state->registry.update([&]() -> long {
    reg::Key key;
    if (long r = OpenDefinition(*state, reg::access::kAllAccess, key)) return r;
    if (MarkedForDelete(key)) return win32::kErrorServiceMarkedForDelete;
    const std::pair<const char*, std::uint32_t> numbers[] = {{"Type", change.serviceType},
                                                             {"Start", change.startType},
                                                             {"ErrorControl", change.errorControl}};
    for (const auto& [name, number] : numbers)
      if (number != kNoChange)
        if (long r = key.set(name, reg::Value::Dword(number))) return r;
    if (change.imagePath)
      if (long r = key.set("ImagePath", reg::Value::ExpandString(*change.imagePath))) return r;
    if (change.displayName)
      if (long r = key.set("DisplayName", reg::Value::String(*change.displayName))) return r;
    return win32::kErrorSuccess;
  });
  if (rc != win32::kErrorSuccess) return Fail(rc);
  SetLastError(win32::kErrorSuccess);
  return true;
}

bool EnumServicesStatus(const ScHandle& manager, std::vector<EnumServiceStatus>& services) {
  const auto* mgr = ManagerState(manager, kManagerEnumerateService);
  if (!mgr) return false;
  services.clear();
  reg::Key all;
  std::vector<std::string> names;
  long rc = mgr->registry.openKey(reg::Hive::LocalMachine, kServicesKey, reg::access::kRead, all);
  // No services key means that no service was ever created here, which is an empty list and not an
  // error.
  if (rc == win32::kErrorFileNotFound) return SetLastError(win32::kErrorSuccess), true;
  if (rc != win32::kErrorSuccess || (rc = all.subkeys(names)) != win32::kErrorSuccess)
    return Fail(rc);
  for (const auto& name : names) {
    ScHandle handle = ServiceHandleFor(*mgr, name, kServiceQueryStatus);
    const auto& state = *handle.state();
    // Listing also clears out services whose deletion was waiting for them to stop, and leaves
    // them out.
    if (FinishPendingDelete(state)) continue;
    reg::Key key;
    // The service may have been removed since the names were read; it is skipped and the listing
    // goes on.
    if (OpenDefinition(state, reg::access::kRead, key) != win32::kErrorSuccess) continue;
    std::string display = ReadText(key, "DisplayName");
    services.push_back({name, display.empty() ? name : display, CurrentStatus(state.runFolder())});
  }
  SetLastError(win32::kErrorSuccess);
  return true;
}

// Success means that the new process has connected, not that it is running: its state may still be
// kStartPending. WaitForServiceState covers the rest.
bool StartService(const ScHandle& service, const std::vector<std::string>& args) {
  const auto* state = ServiceState(service, kServiceStart);
  if (!state) return false;
  reg::Key key;
  if (long rc = OpenDefinition(*state, reg::access::kRead, key)) return Fail(rc);
  if (MarkedForDelete(key)) return Fail(win32::kErrorServiceMarkedForDelete);
  if (ReadDword(key, "Start").value_or(kDemandStart) == kDisabled)
    return Fail(win32::kErrorServiceDisabled);
  std::vector<std::string> argv = ImageArguments(ReadText(key, "ImagePath"));
  key.close();
  if (argv.empty()) return Fail(win32::kErrorFileNotFound);

  RunFolder folder = state->runFolder();
  // Taken before the status is read and held until this function returns, the wait included. A
  // second starter blocks here and then finds the service running, instead of launching a second
  // process.
  StartLock lock(folder);
  bool alive = false;
  // A process that reported stopped and is on its way out does not block a new start.
  if (CurrentStatus(folder, &alive).currentState != kStopped)
    return Fail(win32::kErrorServiceAlreadyRunning);
  if (!folder.prepare()) return Fail(win32::kErrorAccessDenied);
  // A status left by the previous run must be gone before the launch, since the wait below takes a
  // published status as the sign of connection.
  folder.clearStatus();
  // The service name goes first: for service "web" and args {"-v"}, the list is {"web", "-v"}. It
  // is written before the launch so that it is in place when the new process starts.
  std::vector<std::string> mainArgs{state->name};
  mainArgs.insert(mainArgs.end(), args.begin(), args.end());
  if (!folder.writeArguments(mainArgs)) return Fail(win32::kErrorAccessDenied);

  process::StartOptions options;
  options.newSession = true;
  options.workingDirectory = "/";
  // Tells the new process which root and which service it belongs to, so that it uses the same run
  // folder as this call.
  options.environment = {std::string(reg::Registry::kRootVariable) + "=" + state->root.string(),
                         std::string(kServiceNameVariable) + "=" + state->name};
  pid_t pid = 0;
  if (long rc = process::StartDetached(argv, options, &pid)) return Fail(rc);
  process::Identity who = process::IdentityOf(pid);
  if (who.pid == 0) {
    // Ended already: it may still have connected and reported before it went.
    auto reported = folder.readStatus();
    if (reported && reported->process.pid == pid)
      who = reported->process;
    else
      who = {pid, 0};
  }
  folder.writeLaunch(who);

  // Wait until the dispatcher of that process has connected, the process has ended, or
  // the time-out has passed.
  auto deadline = Clock::now() + PipeTimeout(*state);
  for (;;) {
    auto reported = folder.readStatus();
    // The whole identity is compared and not just the pid, which the system may reuse. Any state
    // will do. Reading the status before the liveness check lets a process count as started if it
    // had reported by then and has ended since.
    if (reported && reported->process == who) break;
    if (!process::IsAlive(who)) return Fail(win32::kErrorProcessAborted);
    if (Clock::now() >= deadline) {
      // Windows ends a service process that never connects; so do we, and wait (bounded)
      // until it reads as gone.
      kill(who.pid, SIGKILL);
      // At most 200 rounds of 5 ms, about one second. The start lock is still held, so the next
      // starter does not run into the dying process.
      for (int i = 0; i < 200 && process::IsAlive(who); ++i) std::this_thread::sleep_for(5ms);
      return Fail(win32::kErrorServiceRequestTimeout);
    }
    std::this_thread::sleep_for(10ms);
  }
  SetLastError(win32::kErrorSuccess);
  return true;
}

namespace {

// 0 means that the control is not one to send. User-defined controls run from 128 to 255: 127 and
// 256 both give 0.
std::uint32_t RightForControl(std::uint32_t control) {
  switch (control) {
    case kControlStop:
      return kServiceStop;
    case kControlPause:
    case kControlContinue:
      return kServicePauseContinue;
    case kControlInterrogate:
      return kServiceInterrogate;
    default:
      return control >= 128 && control <= 255 ? kServiceUserDefinedControl : 0;
  }
}

// Says whether the published status allows the control. A second stop is refused while the first
// is pending. User-defined controls have no accept bit and pass.
bool Accepts(const ServiceStatus& status, std::uint32_t control) {
  switch (control) {
    case kControlStop:
      return (status.controlsAccepted & kAcceptStop) && status.currentState != kStopPending;
    case kControlPause:
    case kControlContinue:
      return status.controlsAccepted & kAcceptPauseContinue;
    default:
      return true;
  }
}

}  // namespace

bool ControlService(const ScHandle& service, std::uint32_t control, ServiceStatus& status) {
  std::uint32_t right = RightForControl(control);
  // Checked before the handle, because HandleState would let a right of 0 through.
  if (right == 0) return Fail(win32::kErrorInvalidServiceControl);
  const auto* state = ServiceState(service, right);
  if (!state) return false;
  RunFolder folder = state->runFolder();
  bool alive = false;
  // Filled in before the checks that follow, so the caller also has a current status when the
  // control is refused.
  status = CurrentStatus(folder, &alive);
  if (!alive || status.currentState == kStopped) return Fail(win32::kErrorServiceNotActive);
  // Answered from the published status; nothing is sent and the service's handler does not run.
  if (control == kControlInterrogate) return SetLastError(win32::kErrorSuccess), true;
  if (!Accepts(status, control)) return Fail(win32::kErrorServiceCannotAcceptCtrl);
  // The count must be read before the control is sent. Read afterwards, it might already include
  // this control, and the wait for a higher one would run into the time-out.
  auto before = folder.readStatus();
  if (!before) return Fail(win32::kErrorServiceCannotAcceptCtrl);

  // The pipe is its starter's: another administrator may not control root's service.
  int fd = folder.openControl(O_WRONLY | O_NONBLOCK);
  if (fd < 0 && (errno == EACCES || errno == EPERM)) return Fail(win32::kErrorAccessDenied);
  if (fd < 0) return Fail(win32::kErrorServiceCannotAcceptCtrl);
  std::uint32_t word = control;
  // One four-byte write, which a pipe takes whole, so words from several senders do not mix.
  bool sent = write(fd, &word, sizeof word) == sizeof word;
  ::close(fd);
  if (!sent) return Fail(win32::kErrorServiceCannotAcceptCtrl);

  // The handler has run when the dispatcher counts it; a service that ends meanwhile has
  // handled it too.
  auto deadline = Clock::now() + PipeTimeout(*state);
  for (;;) {
    auto now = folder.readStatus();
    // With 3 handled before, the wait ends at 4 or more. The count is only comparable within the
    // same process, as a restarted service is another one.
    if (now && now->process == before->process && now->controlsHandled > before->controlsHandled)
      break;
    if (!process::IsAlive(before->process)) break;
    if (Clock::now() >= deadline) {
      status = CurrentStatus(folder);
      return Fail(win32::kErrorServiceRequestTimeout);
    }
    std::this_thread::sleep_for(5ms);
  }
  // Read again because the handler may have changed the state. The clean-up comes after it, since
  // this control may have stopped a service that was marked for delete.
  status = CurrentStatus(folder);
  FinishPendingDelete(*state);
  SetLastError(win32::kErrorSuccess);
  return true;
}

// The status is queried before the deadline is tested, so a time-out of 0 still gives one look.
// The handle needs kServiceQueryStatus; a failed query ends the wait with that query's error.
bool WaitForServiceState(const ScHandle& service, std::uint32_t wanted,
                         std::chrono::milliseconds timeout, ServiceStatus& status) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    if (!QueryServiceStatus(service, status)) return false;
    if (status.currentState == wanted) return true;
    if (Clock::now() >= deadline) return Fail(win32::kErrorServiceRequestTimeout);
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace cvd::service
