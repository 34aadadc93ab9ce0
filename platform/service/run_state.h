// The run state of one service, kept in $CVD_ROOT/services/<name>/ and shared by the manager
// (any process that starts, stops or asks) and the service's own dispatcher:
//   launch   the identity (pid and start time) of the process the manager started;
//   status   the last status the dispatcher reported, with its process's identity and the
//            number of controls its handler has finished;
//   control  a FIFO the dispatcher reads controls from (one 32-bit number each);
//   arguments  the start arguments, NUL-separated.
// Files are replaced by rename, so a reader never sees half a record. The state folder is the
// administrators' group's, which may put a link in place of "services": every file here is
// reached through descriptors of the folders opened without following a link, so a link is
// never followed and root's run state is written, read and removed nowhere else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/nofollow/folder.h"
#include "platform/process/process.h"
#include "platform/service/service_types.h"

namespace cvd::service {

// Environment variables the manager gives a service process.
inline constexpr const char* kServiceNameVariable = "CVD_SERVICE_NAME";

struct ReportedStatus {
  process::Identity process;
  ServiceStatus status;
  std::uint64_t controlsHandled = 0;
};

class RunFolder {
 public:
  RunFolder(const std::filesystem::path& root, const std::string& serviceName);

  const std::filesystem::path& path() const { return dir_; }
  // The control FIFO opened with `flags`; -1 with errno set when it cannot be (ENXIO: no FIFO).
  int openControl(int flags) const;
  // The lock file each start of the service takes, made when missing; -1 when it cannot be.
  int openStartLock() const;

  bool prepare() const;  // makes the folder and the control FIFO
  // Removes the files above (and any half-written one), then the folder when that empties it:
  // a file someone else put there stays.
  void remove() const;
  // Whether a file of this name in a run folder is one of the above, or one being written.
  static bool IsRunStateFile(const std::string& name);

  std::optional<process::Identity> readLaunch() const;
  bool writeLaunch(const process::Identity& who) const;
  std::optional<ReportedStatus> readStatus() const;
  bool writeStatus(const ReportedStatus& reported) const;
  std::vector<std::string> readArguments() const;
  bool writeArguments(const std::vector<std::string>& args) const;
  void clearStatus() const;

 private:
  bool replace(const std::string& leaf, const std::string& content) const;
  std::string readWhole(const std::string& leaf) const;
  // The folder "services" of the state folder, made when missing with `make`.
  nofollow::Folder services(bool make) const;
  // This service's folder in `services`, made when missing with `make`.
  nofollow::Folder own(const nofollow::Folder& services, bool make) const;

  std::filesystem::path root_;
  std::string name_;
  std::filesystem::path dir_;
};

// What a service reads as now: the dispatcher's report while its process lives; stopped with
// the reported exit code when it reported stopped; stopped with kErrorProcessAborted when
// its process is gone (or its pid now names another process) without that report; start
// pending while the started process has not reported yet; stopped with
// kErrorServiceNeverStarted when it was never started.
ServiceStatus CurrentStatus(const RunFolder& folder, bool* alive = nullptr);

}  // namespace cvd::service
