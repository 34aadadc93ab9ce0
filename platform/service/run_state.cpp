/*
 * Keeps the run state of a service in small text files beside a control FIFO, and works out the
 * service's present status from them. Each operation opens the folders afresh through services()
 * and own(), creating them only on the paths that write or prepare. Records are written through
 * replace() and read through readWhole(), and a launch or status record that is missing or does
 * not parse counts as absent. CurrentStatus joins the launch record, the status record and a check
 * that the process lives.
 */
#include "platform/service/run_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "platform/win32/win32_errors.h"

namespace cvd::service {

RunFolder::RunFolder(const std::filesystem::path& root, const std::string& serviceName)
    : root_(root), name_(serviceName), dir_(root / "services" / serviceName) {}

nofollow::Folder RunFolder::services(bool make) const {
  // The state folder as its path leads (root's, or the account's own); no link below it.
  std::error_code ignored;
  auto state = nofollow::Folder::Open(std::filesystem::weakly_canonical(root_, ignored));
  // The result is ignored because the folder may exist already; a real failure shows when it is
  // opened next.
  if (make && state.valid()) mkdirat(state.fd(), "services", 0777);
  return state.open("services");
}

nofollow::Folder RunFolder::own(const nofollow::Folder& services, bool make) const {
  if (make && services.valid()) mkdirat(services.fd(), name_.c_str(), 0777);
  return services.open(name_);
}

bool RunFolder::prepare() const {
  auto folder = own(services(true), true);
  // Anything already named "control" is accepted here; openControl() is what checks that it is a
  // FIFO.
  return folder.valid() && (mkfifoat(folder.fd(), "control", 0600) == 0 || errno == EEXIST);
}

int RunFolder::openControl(int flags) const {
  auto folder = own(services(false), false);
  if (!folder.valid()) return -1;
  int fd = openat(folder.fd(), "control", flags | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  // Asks the open descriptor and not the name, so the answer is about the very file that was
  // opened.
  if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))) {
    close(fd);
    fd = -1;
    // Set after close(), which could otherwise overwrite it.
    errno = ENXIO;
  }
  return fd;
}

int RunFolder::openStartLock() const {
  auto folder = services(true);
  if (!folder.valid()) return -1;
  // The lock lies beside the service's folder and not in it, so remove() neither deletes it nor
  // finds the folder occupied by it.
  const std::string lock = "." + name_ + ".lock";
  return openat(folder.fd(), lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

namespace {
constexpr const char* kRunStateFiles[] = {"launch", "status", "control", "arguments"};
constexpr std::string_view kNewSuffix = ".new";
}  // namespace

bool RunFolder::IsRunStateFile(const std::string& name) {
  // "status.4711.new" is accepted, its middle being all digits. "status..new" is not: the length
  // test asks for at least one character there, and also keeps the range given to all_of from
  // running backwards.
  for (std::string_view leaf : kRunStateFiles) {
    if (name == leaf) return true;
    // "<leaf>.<pid>.new", while replace() writes it.
    if (name.size() > leaf.size() + 1 + kNewSuffix.size() && name.starts_with(leaf) &&
        name[leaf.size()] == '.' && name.ends_with(kNewSuffix) &&
        std::all_of(name.begin() + leaf.size() + 1, name.end() - kNewSuffix.size(),
                    [](char c) { return c >= '0' && c <= '9'; }))
      return true;
  }
  return false;
}

void RunFolder::remove() const {
  auto folders = services(false);
  auto folder = own(folders, false);
  for (const auto& name : folder.names()) {
    auto info = folder.statusOf(name);
    // A folder is left alone even if it bears one of these names.
    if (info && !S_ISDIR(info->st_mode) && IsRunStateFile(name)) folder.remove(name);
  }
  folders.removeFolder(name_);  // only when empty
}

bool RunFolder::replace(const std::string& leaf, const std::string& content) const {
  auto folder = own(services(true), true);
  // The pid keeps two processes that write the same file from sharing a temporary one. A leftover
  // from an earlier process with the same pid is removed first.
  const std::string temp = leaf + "." + std::to_string(getpid()) + ".new";
  folder.remove(temp);
  // The rename runs only after the new content was written, so a failed write leaves the old
  // record in place.
  return folder.create(temp, content, 0644) &&
         renameat(folder.fd(), temp.c_str(), folder.fd(), leaf.c_str()) == 0;
}

std::string RunFolder::readWhole(const std::string& leaf) const {
  // A run state file is a line or two; the arguments of a start are at most a few pages.
  constexpr std::size_t kLargest = 1 << 20;
  return own(services(false), false).read(leaf, kLargest).value_or("");
}

std::optional<process::Identity> RunFolder::readLaunch() const {
  std::istringstream in(readWhole("launch"));
  process::Identity who;
  if (!(in >> who.pid >> who.startTime)) return std::nullopt;
  return who;
}

bool RunFolder::writeLaunch(const process::Identity& who) const {
  return replace("launch", std::to_string(who.pid) + " " + std::to_string(who.startTime) + "\n");
}

std::optional<ReportedStatus> RunFolder::readStatus() const {
  std::istringstream in(readWhole("status"));
  ReportedStatus r;
  ServiceStatus& s = r.status;
  // The order must match writeStatus(). One missing or malformed field voids the whole record, so
  // no half-filled status is returned.
  if (!(in >> r.process.pid >> r.process.startTime >> s.serviceType >> s.currentState >>
        s.controlsAccepted >> s.win32ExitCode >> s.serviceSpecificExitCode >> s.checkPoint >>
        s.waitHint >> r.controlsHandled))
    return std::nullopt;
  return r;
}

bool RunFolder::writeStatus(const ReportedStatus& r) const {
  const ServiceStatus& s = r.status;
  std::ostringstream out;
  out << r.process.pid << ' ' << r.process.startTime << ' ' << s.serviceType << ' '
      << s.currentState << ' ' << s.controlsAccepted << ' ' << s.win32ExitCode << ' '
      << s.serviceSpecificExitCode << ' ' << s.checkPoint << ' ' << s.waitHint << ' '
      << r.controlsHandled << '\n';
  return replace("status", out.str());
}

std::vector<std::string> RunFolder::readArguments() const {
  std::string text = readWhole("arguments");
  std::vector<std::string> args;
  std::size_t start = 0;
  // Each argument ends with a NUL, so empty ones are kept, and text after the last NUL is dropped.
  // "kx\0-v\0" gives "kx" and "-v".
  for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
    args.push_back(text.substr(start, end - start));
  return args;
}

bool RunFolder::writeArguments(const std::vector<std::string>& args) const {
  std::string text;
  for (const auto& a : args) text += a + '\0';
  return replace("arguments", text);
}

void RunFolder::clearStatus() const {
  auto folder = own(services(false), false);
  // The FIFO and the arguments stay. Without a launch record, CurrentStatus reads the service as
  // never started.
  folder.remove("status");
  folder.remove("launch");
}

ServiceStatus CurrentStatus(const RunFolder& folder, bool* aliveOut) {
  ServiceStatus now;
  auto launch = folder.readLaunch();
  bool alive = launch && process::IsAlive(*launch);
  if (aliveOut) *aliveOut = alive;
  if (!launch) {
    now.win32ExitCode = win32::kErrorServiceNeverStarted;
    return now;
  }
  auto reported = folder.readStatus();
  // A report left by an earlier run carries another identity and is disregarded: if the launch
  // names a living process 900 and the report came from 850, the service reads as start pending.
  bool ours = reported && reported->process == *launch;
  // A dead process whose last report was anything but stopped falls through to the aborted case at
  // the end.
  if (ours && (alive || reported->status.currentState == kStopped)) {
    now = reported->status;
    if (!alive) {
      // The exit code of a finished process still holds, but it can take no controls and makes no
      // progress.
      now.controlsAccepted = 0;
      now.checkPoint = 0;
      now.waitHint = 0;
    }
    return now;
  }
  if (alive) {
    now.currentState = kStartPending;
    return now;
  }
  now.win32ExitCode = win32::kErrorProcessAborted;
  return now;
}

}  // namespace cvd::service
