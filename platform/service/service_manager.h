// The service control manager of this machine, with the calls of Windows' manager: open the
// manager, create, open, delete, start, control, query and change services. There is no
// daemon: each call reads and writes the definitions (registry, under
// HKLM\SYSTEM\CurrentControlSet\Services\<name>: Type, Start, ErrorControl, ImagePath,
// DisplayName, ObjectName, Parameters) and the run state under $CVD_ROOT/services/<name>.
//
// Calls that fail return false (or an invalid handle) and leave the Win32 error in
// win32::GetLastError(). Rights beyond connecting and reading need an administrator
// (admin.h), as on Windows.
//
// Starting runs ImagePath as a detached process in a session of its own, with CVD_ROOT and
// CVD_SERVICE_NAME set, and waits until its dispatcher connects: at most the time-out in
// HKLM\SYSTEM\CurrentControlSet\Control\ServicesPipeTimeout (milliseconds, 30000 when
// missing); the same bound applies to a control's handler. Deleting a service that runs marks
// it (value DeleteFlag); it is removed once it reads as stopped.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/service/service_types.h"
#include "platform/win32/win32_errors.h"

namespace cvd::service {

inline constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";
inline constexpr const char* kControlKey = "SYSTEM\\CurrentControlSet\\Control";
inline constexpr const char* kPipeTimeoutValue = "ServicesPipeTimeout";
inline constexpr std::uint32_t kDefaultPipeTimeoutMs = 30000;

// A handle of the manager or of one service; closing it is CloseServiceHandle.
class ScHandle {
 public:
  ScHandle();
  ~ScHandle();
  ScHandle(ScHandle&&) noexcept;
  ScHandle& operator=(ScHandle&&) noexcept;
  explicit operator bool() const { return state_ != nullptr; }
  void close();

  struct State;
  const State* state() const { return state_.get(); }

 private:
  friend ScHandle MakeHandle(std::unique_ptr<State>);
  std::unique_ptr<State> state_;
};

struct ServiceConfig {
  std::string displayName;  // the service name when empty
  std::uint32_t serviceType = kWin32OwnProcess;
  std::uint32_t startType = kDemandStart;
  std::uint32_t errorControl = kErrorControlNormal;
  std::string imagePath;  // a command line: the program's path, quoted when it holds blanks
};

// For ChangeServiceConfig: kNoChange numbers and empty optionals leave a setting alone.
struct ServiceConfigChange {
  std::uint32_t serviceType = kNoChange;
  std::uint32_t startType = kNoChange;
  std::uint32_t errorControl = kNoChange;
  std::optional<std::string> imagePath;
  std::optional<std::string> displayName;
};

ScHandle OpenSCManager(std::uint32_t desiredAccess);
ScHandle CreateService(const ScHandle& manager, std::string_view serviceName,
                       std::uint32_t desiredAccess, const ServiceConfig& config);
ScHandle OpenService(const ScHandle& manager, std::string_view serviceName,
                     std::uint32_t desiredAccess);
bool DeleteService(const ScHandle& service);
// args are handed to the service's main routine after its name.
bool StartService(const ScHandle& service, const std::vector<std::string>& args = {});
bool ControlService(const ScHandle& service, std::uint32_t control, ServiceStatus& status);
bool QueryServiceStatus(const ScHandle& service, ServiceStatus& status);
bool QueryServiceConfig(const ScHandle& service, ServiceConfig& config);
bool ChangeServiceConfig(const ScHandle& service, const ServiceConfigChange& change);
// Every service of this machine with its current status, in name order (ignoring case), as
// EnumServicesStatus of Windows gives it; the manager handle needs kManagerEnumerateService.
struct EnumServiceStatus {
  std::string serviceName;
  std::string displayName;
  ServiceStatus status;
};
bool EnumServicesStatus(const ScHandle& manager, std::vector<EnumServiceStatus>& services);
inline void CloseServiceHandle(ScHandle& handle) { handle.close(); }

// Polls the service's status until it reads `state` or the time-out passes; false (last
// error kErrorServiceRequestTimeout) on time-out. status holds the last status read.
bool WaitForServiceState(const ScHandle& service, std::uint32_t state,
                         std::chrono::milliseconds timeout, ServiceStatus& status);

}  // namespace cvd::service
