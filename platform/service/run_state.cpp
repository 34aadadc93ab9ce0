#include "platform/service/run_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/win32/win32_errors.h"

namespace cvd::service {

RunFolder::RunFolder(const std::filesystem::path& root, const std::string& serviceName)
    : dir_(root / "services" / serviceName) {}

bool RunFolder::prepare() const {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec) return false;
  if (mkfifo(controlPipe().c_str(), 0600) == 0 || errno == EEXIST) return true;
  return false;
}

namespace {
constexpr const char* kRunStateFiles[] = {"launch", "status", "control", "arguments"};
constexpr std::string_view kNewSuffix = ".new";
}  // namespace

bool RunFolder::IsRunStateFile(const std::string& name) {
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
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    if (!std::filesystem::is_directory(it->symlink_status(ignored)) &&
        IsRunStateFile(it->path().filename().string()))
      std::filesystem::remove(it->path(), ignored);
  }
  std::filesystem::remove(dir_, ec);  // only when empty
}

bool RunFolder::replace(const std::string& leaf, const std::string& content) const {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  auto temp = dir_ / (leaf + "." + std::to_string(getpid()) + ".new");
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) return false;
  }
  std::filesystem::rename(temp, dir_ / leaf, ec);
  return !ec;
}

namespace {
std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

std::optional<process::Identity> RunFolder::readLaunch() const {
  std::istringstream in(ReadWhole(dir_ / "launch"));
  process::Identity who;
  if (!(in >> who.pid >> who.startTime)) return std::nullopt;
  return who;
}

bool RunFolder::writeLaunch(const process::Identity& who) const {
  return replace("launch", std::to_string(who.pid) + " " + std::to_string(who.startTime) + "\n");
}

std::optional<ReportedStatus> RunFolder::readStatus() const {
  std::istringstream in(ReadWhole(dir_ / "status"));
  ReportedStatus r;
  ServiceStatus& s = r.status;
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
  std::string text = ReadWhole(dir_ / "arguments");
  std::vector<std::string> args;
  std::size_t start = 0;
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
  std::error_code ec;
  std::filesystem::remove(dir_ / "status", ec);
  std::filesystem::remove(dir_ / "launch", ec);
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
  bool ours = reported && reported->process == *launch;
  if (ours && (alive || reported->status.currentState == kStopped)) {
    now = reported->status;
    if (!alive) {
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
