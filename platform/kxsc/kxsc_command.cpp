/*
 * Turns a command line into calls on the service manager and prints the outcome in the layout of
 * Windows' sc. RunKxsc deals with the one-word verbs first; for the others it opens a manager
 * handle, then the service with the rights that verb needs, acts and prints. Exit codes come from
 * the helpers: Usage gives 2, Failed gives 1. Failed takes its text from the last error the
 * failing call left behind, so it must run before another service call can replace that value.
 */
#include "platform/kxsc/kxsc_command.h"

#include <map>
#include <optional>

#include "platform/admin/admin.h"
#include "platform/service/boot.h"
#include "platform/service/service_manager.h"

namespace cvd::kxsc {
namespace {

using namespace service;

constexpr const char* kUsage =
    "Usage: kxsc create <name> binPath= <command line> [start= demand|auto|disabled] [DisplayName= "
    "<text>]\n"
    "       kxsc config <name> [binPath= <command line>] [start= ...] [DisplayName= <text>]\n"
    "       kxsc start <name> [arguments...]\n"
    "       kxsc stop <name> [wait= <seconds>]\n"
    "       kxsc query <name>\n"
    "       kxsc delete <name>\n"
    "       kxsc boot | shutdown\n"
    "       kxsc admins\n";

const char* StateName(std::uint32_t state) {
  switch (state) {
    case kStopped:
      return "STOPPED";
    case kStartPending:
      return "START_PENDING";
    case kStopPending:
      return "STOP_PENDING";
    case kRunning:
      return "RUNNING";
    case kContinuePending:
      return "CONTINUE_PENDING";
    case kPausePending:
      return "PAUSE_PENDING";
    case kPaused:
      return "PAUSED";
    default:
      return "UNKNOWN";
  }
}

// Gives lower-case digits after a 0x prefix: 1077 becomes "0x435" and 0 becomes "0x0". A 32-bit
// value needs at most ten characters and the terminator, so the buffer has room to spare.
std::string Hex(std::uint32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", n);
  return text;
}

// The column widths and the two spaces after a number matter: kxsc_test.cpp searches for this
// exact text and cuts the state out by its offset. The type is hex without its prefix, which
// substr(2) drops.
void PrintStatus(std::ostream& out, const std::string& name, const ServiceStatus& s) {
  out << "\nSERVICE_NAME: " << name << "\n"
      << "        TYPE               : " << Hex(s.serviceType).substr(2) << "  WIN32_OWN_PROCESS\n"
      << "        STATE              : " << s.currentState << "  " << StateName(s.currentState)
      << "\n"
      << "        WIN32_EXIT_CODE    : " << s.win32ExitCode << "  (" << Hex(s.win32ExitCode)
      << ")\n"
      << "        SERVICE_EXIT_CODE  : " << s.serviceSpecificExitCode << "  ("
      << Hex(s.serviceSpecificExitCode) << ")\n"
      << "        CHECKPOINT         : " << Hex(s.checkPoint) << "\n"
      << "        WAIT_HINT          : " << Hex(s.waitHint) << "\n";
}

int Failed(std::ostream& err, const char* call) {
  // Read before anything is streamed, so that the output cannot disturb the value.
  long code = win32::GetLastError();
  err << "[SC] " << call << " FAILED " << code << ":\n\n" << win32::ErrorMessage(code) << "\n";
  return 1;
}

// Options in sc's form: "name= value" (two words) or "name=value"; names ignore case.
std::optional<std::map<std::string, std::string>> ParseOptions(const std::vector<std::string>& args,
                                                               std::size_t from) {
  std::map<std::string, std::string> options;
  for (std::size_t i = from; i < args.size(); ++i) {
    auto eq = args[i].find('=');
    // A word without '=' where an option name is due spoils the whole command, and the caller
    // answers with the usage text.
    if (eq == std::string::npos) return std::nullopt;
    std::string key = args[i].substr(0, eq);
    // tolower is undefined for negative values, which a plain char above 127 can have; hence the
    // cast.
    for (auto& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    // The first '=' alone splits the word, so a value may hold further ones: "binPath=/x a=b"
    // gives the value "/x a=b".
    std::string value = args[i].substr(eq + 1);
    if (value.empty()) {
      // The next word is taken whole, whatever it looks like: in "binPath= start= auto" the path
      // becomes "start=", and "auto" then fails for want of an '='. A name that ends the command
      // line has no value and fails too.
      if (++i >= args.size()) return std::nullopt;
      value = args[i];
    }
    // When an option is repeated, the last value wins.
    options[key] = value;
  }
  return options;
}

// The words must match in lower case, unlike the option names, which ParseOptions folds.
std::optional<std::uint32_t> StartType(const std::string& word) {
  if (word == "demand") return kDemandStart;
  if (word == "auto") return kAutoStart;
  if (word == "disabled") return kDisabled;
  return std::nullopt;
}

int Usage(std::ostream& err) {
  err << kUsage;
  return 2;
}

// The machine's start or shutdown: one line per service, exit code 1 when any failed.
int Boot(bool starting, std::ostream& out, std::ostream& err) {
  constexpr std::chrono::seconds kBound(60);
  const char* call = starting ? "StartService" : "ControlService";
  auto steps = starting ? StartAutomaticServices(kBound) : StopRunningServices(kBound);
  // The returned list has no place for a failure of the whole run, so that is read from the last
  // error. Errors of single services travel in step.error and must not show up here, or the steps
  // would go unprinted.
  if (win32::GetLastError() != win32::kErrorSuccess) return Failed(err, "OpenSCManager");
  int result = 0;
  // A failed service does not end the loop. With nothing to start or stop the list is empty,
  // nothing is printed and the result is 0.
  for (const auto& step : steps) {
    if (step.error == win32::kErrorSuccess) {
      out << "[SC] " << call << " " << step.service << " SUCCESS\n";
      continue;
    }
    err << "[SC] " << call << " " << step.service << " FAILED " << step.error << ":\n\n"
        << win32::ErrorMessage(step.error) << "\n";
    result = 1;
  }
  return result;
}

}  // namespace

int RunKxsc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The size test keeps "boot X" out: it goes on as an ordinary verb with a name, matches none
  // below and ends in the usage text.
  if (args.size() == 1 && (args[0] == "boot" || args[0] == "shutdown"))
    return Boot(args[0] == "boot", out, err);
  if (args.size() == 1 && args[0] == "admins") {
    out << admin::AdminGroupName() << "\n";
    // Here 1 means "not an administrator"; nothing is written to err.
    return admin::IsUserAdministrator() ? 0 : 1;
  }
  // Guards the reads of args[0] and args[1] below, and args.begin() + 2 further down.
  if (args.size() < 2) return Usage(err);
  const std::string& verb = args[0];
  const std::string& name = args[1];
  bool changes = verb == "create" || verb == "config" || verb == "delete";
  // Only create asks for the right to create services, so the other verbs also work for a user who
  // may merely connect.
  ScHandle manager = OpenSCManager(
      changes && verb == "create" ? kManagerCreateService | kManagerConnect : kManagerConnect);
  // This comes before the options are looked at, so without a manager even a malformed command
  // returns 1 rather than 2.
  if (!manager) return Failed(err, "OpenSCManager");

  if (verb == "create" || verb == "config") {
    auto options = ParseOptions(args, 2);
    if (!options) return Usage(err);
    // Stays empty when start= is absent, which lets config leave the start type alone; a word
    // StartType does not know is a usage error.
    std::optional<std::uint32_t> start;
    if (options->count("start") && !(start = StartType(options->at("start")))) return Usage(err);
    // The keys arrive in lower case from ParseOptions, hence "binpath" and "displayname". An
    // unknown key is refused before any service is touched.
    for (const auto& [key, value] : *options)
      if (key != "binpath" && key != "start" && key != "displayname") return Usage(err);
    if (verb == "create") {
      if (!options->count("binpath")) return Usage(err);
      ServiceConfig config;
      config.imagePath = options->at("binpath");
      if (start) config.startType = *start;
      if (options->count("displayname")) config.displayName = options->at("displayname");
      if (!CreateService(manager, name, kServiceAllAccess, config))
        return Failed(err, "CreateService");
      out << "[SC] CreateService SUCCESS\n";
      return 0;
    }
    ScHandle service = OpenService(manager, name, kServiceChangeConfig);
    if (!service) return Failed(err, "OpenService");
    // Only the options given are filled in; the rest of the change stays as constructed.
    ServiceConfigChange change;
    if (start) change.startType = *start;
    if (options->count("binpath")) change.imagePath = options->at("binpath");
    if (options->count("displayname")) change.displayName = options->at("displayname");
    if (!ChangeServiceConfig(service, change)) return Failed(err, "ChangeServiceConfig");
    out << "[SC] ChangeServiceConfig SUCCESS\n";
    return 0;
  }

  if (verb == "delete") {
    if (args.size() != 2) return Usage(err);
    ScHandle service = OpenService(manager, name, kDelete);
    if (!service) return Failed(err, "OpenService");
    if (!DeleteService(service)) return Failed(err, "DeleteService");
    out << "[SC] DeleteService SUCCESS\n";
    return 0;
  }

  if (verb == "query") {
    if (args.size() != 2) return Usage(err);
    ScHandle service = OpenService(manager, name, kServiceQueryStatus);
    if (!service) return Failed(err, "EnumQueryServicesStatus:OpenService");
    ServiceStatus status;
    if (!QueryServiceStatus(service, status)) return Failed(err, "QueryServiceStatus");
    PrintStatus(out, name, status);
    return 0;
  }

  if (verb == "start") {
    // The right to query is needed as well, because the status is printed after the start.
    ScHandle service = OpenService(manager, name, kServiceStart | kServiceQueryStatus);
    if (!service) return Failed(err, "OpenService");
    // All words after the name go to the service unparsed, so "wait=" or "start=" would be plain
    // arguments here. With no further words the vector is empty.
    if (!StartService(service, std::vector<std::string>(args.begin() + 2, args.end())))
      return Failed(err, "StartService");
    ServiceStatus status;
    QueryServiceStatus(service, status);
    // Nothing waits for the service to come up, so the state shown may still be START_PENDING.
    PrintStatus(out, name, status);
    return 0;
  }

  if (verb == "stop") {
    auto options = ParseOptions(args, 2);
    // Passes with no options or with wait alone; another key, or a second one, is a usage error.
    if (!options || (options->size() == 1 && !options->count("wait")) || options->size() > 1)
      return Usage(err);
    std::chrono::seconds wait(30);
    if (options->count("wait")) {
      try {
        // stoul throws for text such as "soon" and for numbers out of range; both end as usage
        // errors.
        wait = std::chrono::seconds(std::stoul(options->at("wait")));
      } catch (const std::exception&) {
        return Usage(err);
      }
    }
    ScHandle service = OpenService(manager, name, kServiceStop | kServiceQueryStatus);
    if (!service) return Failed(err, "OpenService");
    ServiceStatus status;
    if (!ControlService(service, kControlStop, status)) return Failed(err, "ControlService");
    // A successful ControlService means only that the stop was accepted, so the state is polled or
    // awaited through the query right. On a timeout the last status is printed before the failure,
    // showing where the service hangs.
    if (!WaitForServiceState(service, kStopped, wait, status)) {
      PrintStatus(out, name, status);
      return Failed(err, "ControlService");
    }
    PrintStatus(out, name, status);
    return 0;
  }
  return Usage(err);
}

}  // namespace cvd::kxsc
