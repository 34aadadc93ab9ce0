/*
 * Finds computers through the network browser, hands what it learns to the store and reports to
 * the log. The update path lists the network's domains and then refreshes the stored names, the
 * domain path walks the servers of one domain, and the subnet path runs one thread per address and
 * waits for them. The update and subnet paths share refreshComputer, while addDomain inserts
 * straight from the server list. Started threads hold a shared pointer to the object, so it must
 * be owned by a shared_ptr before any of them is started.
 */
#include "libs/inventory/discovery.h"

#include <algorithm>
#include <new>
#include <thread>
#include <vector>

#include "libs/inventory/computer_lookup.h"
#include "libs/inventory/machine_type.h"
#include "platform/netbrowse/names.h"
#include "platform/text/string_printf.h"

namespace cvd::inventory {
namespace {

using netbrowse::kSuccess;

constexpr const char* kFunctionFailed = "Function '%s' returned error number %d .\n";
constexpr const char* kSnapshotStarting = "Starting 'Network Snapshot'\n";
constexpr const char* kSnapshotDone = "'Network Snapshot' completed successfully\n";
constexpr const char* kSnapshotFailed = "'Network Snapshot' returned error.\n";
constexpr const char* kUpdateDomainsDone = "'Update Domains' thread completed.\n";
constexpr const char* kAddDomainDone =
    "'Add Domain' thread completed for Domain: %s and System Type Code: %d\n";
constexpr const char* kAddSubnetStarting = "Starting 'Add Subnet' thread completed.\n";
constexpr const char* kAddSubnetDone = "'Add Subnet' thread completed.\n";

}  // namespace

Discovery::Discovery(std::shared_ptr<const netbrowse::NetworkBrowser> browser, DatabaseLink& db,
                     LogSink& log, Clock clock, NetAccessReader netAccessMode,
                     DiscoveryTiming timing)
    : browser_(std::move(browser)),
      db_(db),
      log_(log),
      store_(db, log, std::move(clock)),
      netAccessMode_(std::move(netAccessMode)),
      timing_(timing) {}

void Discovery::logFailedRefresh() {
  log_.write(StringPrintf(kFunctionFailed, "cvdNetOpGetSystemsList2", -1));
}

// The function-level try also covers the making of the strings and the log text, so running out of
// memory anywhere in the body gives false.
bool Discovery::refreshComputer(std::string_view asked) try {
  std::string name = netbrowse::UpperCase(asked), address, domain;
  bool written = false;
  // The lambda lets every early return end at the single log line below, which then shows whatever
  // name and domain were known by that point.
  [&] {
    if (!LookupComputer(*browser_, name, address)) return;
    netbrowse::ServerInfo server;
    if (browser_->serverInfo(name, server) != kSuccess) return;
    // The name the server reports replaces the asked one, and the row, the workstation query and
    // the membership all use it from here on.
    if (!server.name.empty()) name = netbrowse::UpperCase(ReportedText(server.name));
    int code = 0;
    if (!DecodeMachineType(*browser_, int(server.platformId), int(server.versionMajor),
                           int(server.versionMinor), server.type, code, name))
      return;
    // Only this result decides which log line is written. A computer whose workstation query fails
    // afterwards is still logged as stored, with an empty domain.
    written = store_.writeComputer({name, code, server.comment, address});
    netbrowse::WorkstationInfo station;
    if (browser_->workstationInfo(name, station) != kSuccess || station.domain.empty()) return;
    domain = ReportedText(station.domain);
    store_.addDomainGroup(domain, "");
    store_.insertMembership(name, domain);
  }();
  log_.write(
      StringPrintf(written ? kMemberStored : kMemberNotStored, name.c_str(), domain.c_str()));
  return true;
} catch (const std::bad_alloc&) {
  return false;
}

bool Discovery::networkSnapshot() {
  if (!db_.connect()) return false;
  log_.write(kSnapshotStarting);
  std::vector<netbrowse::DomainInfo> domains;
  long result = browser_->domains(domains);
  // The steps below need the complete walk, so a failure here leaves the inventory as it was.
  if (result != kSuccess) {
    log_.write(StringPrintf(kFunctionFailed, "WNetOpenEnum", int(result)));
    log_.write(kSnapshotFailed);
    return false;
  }
  for (const auto& domain : domains) {
    store_.addDomainGroup(domain.name, domain.comment);
    for (const auto& computer : domain.computers)
      store_.addListedComputer(netbrowse::UpperCase(netbrowse::ComputerPart(computer)),
                               domain.name);
  }
  log_.write(kSnapshotDone);
  return true;
}

long Discovery::updateDomains() {
  unsigned char mode = 0;
  // The network is walked only when the mode can be read and is 1. In any other case just the
  // manual groups are filled.
  if (netAccessMode_(mode) && mode == 1) {
    // A failed snapshot ends the thread here, before the manual groups and without the completion
    // line.
    if (!networkSnapshot() || !db_.connect()) return 0;
    // The names are read after the snapshot, so computers it has just added can be refreshed in
    // the same run.
    for (const auto& name : store_.computerNames())
      if (!refreshComputer(name)) logFailedRefresh();
  }
  store_.populateManualGroups();
  log_.write(kUpdateDomainsDone);
  return 0;
}

long Discovery::addDomain(std::uint32_t serverTypeMask, const std::string& domain) {
  store_.addDomainGroup(domain, "");
  std::vector<netbrowse::ServerInfo> servers;
  long result = browser_->servers(domain, serverTypeMask, servers);
  // kErrorMoreData means the list is incomplete but usable, so the servers received are still
  // processed. Other errors skip to the completion line.
  if (result == kSuccess || result == win32::kErrorMoreData) {
    for (const auto& server : servers) {
      std::string name = server.name, address;
      int code = 0;
      bool stored = false;
      if (LookupComputer(*browser_, name, address) &&
          DecodeMachineType(*browser_, int(server.platformId), int(server.versionMajor),
                            int(server.versionMinor), server.type, code, name)) {
        // Both calls are made as separate statements because joining them directly with || would
        // skip the membership whenever the insert succeeded.
        bool added = store_.insertComputer({name, code, server.comment, address});
        bool joined = store_.insertMembership(name, domain);
        stored = added || joined;
      }
      log_.write(
          StringPrintf(stored ? kMemberStored : kMemberNotStored, name.c_str(), domain.c_str()));
    }
  }
  log_.write(StringPrintf(kAddDomainDone, domain.c_str(), int(serverTypeMask)));
  return 0;
}

long Discovery::addSubnet(const std::string& subnet) {
  if (!db_.connect()) return 0;
  thread::LowerThreadPriority();
  log_.write(kAddSubnetStarting);
  std::vector<std::unique_ptr<thread::ThreadHandle>> hosts;
  for (int host = 0; host < kSubnetHosts; ++host) {
    std::string address = subnet + "." + std::to_string(host);
    auto self = shared_from_this();
    // A thread that cannot be made gives a null handle. That address is passed over and the loop
    // goes on.
    if (auto handle = thread::StartThread([self, address] { return self->addSubnetHost(address); }))
      hosts.push_back(std::move(handle));
  }
  // Close the handles of the threads that have ended, in order, up to the first that runs.
  while (true) {
    std::this_thread::sleep_for(timing_.scanInterval);
    // If hosts 0, 1 and 3 have ended and 2 still runs, this finds 2, so 0 and 1 are dropped and 3
    // waits for a later pass. When none runs it returns the end and the whole list is emptied.
    auto running = std::find_if(hosts.begin(), hosts.end(),
                                [](const auto& h) { return h->exitCode() == win32::kStillActive; });
    hosts.erase(hosts.begin(), running);
    if (!hosts.empty()) continue;
    // One more interval passes after the last handle is gone. At the default of 4000 ms the wait
    // therefore takes at least 8 seconds, even when no host thread was started.
    std::this_thread::sleep_for(timing_.scanInterval);
    break;
  }
  store_.populateManualGroups();
  log_.write(kAddSubnetDone);
  return 0;
}

long Discovery::addSubnetHost(const std::string& address) {
  std::string host;
  std::optional<in_addr> dotted = netbrowse::ParseDotted(address);
  // The order matters: the address is dereferenced only once it has parsed, and an empty host name
  // counts as no name.
  bool named = dotted && browser_->nameOf(*dotted, host) == kSuccess && !host.empty();
  thread::LowerThreadPriority();
  // An address without a name ends quietly, so unused addresses leave no log lines.
  if (!named) return 0;
  netbrowse::WorkstationInfo station;
  std::string computer = host;
  // The workstation's own computer name is preferred. If the query fails or reports none, the
  // resolved host name is used instead.
  if (browser_->workstationInfo("\\\\" + host, station) == kSuccess &&
      !station.computerName.empty())
    computer = station.computerName;
  if (!refreshComputer(computer)) logFailedRefresh();
  return 0;
}

std::unique_ptr<thread::ThreadHandle> Discovery::startUpdateDomains() {
  // The captured pointer keeps this object alive until the thread body returns, even if the
  // starter has let go of it.
  auto self = shared_from_this();
  return thread::StartThread([self] {
    thread::LowerThreadPriority();
    return self->updateDomains();
  });
}

std::unique_ptr<thread::ThreadHandle> Discovery::startAddDomain(std::uint32_t serverTypeMask,
                                                                std::string domain) {
  auto self = shared_from_this();
  // The thread owns its copy of the domain text, so the caller's string may go away at once.
  return thread::StartThread([self, serverTypeMask, domain = std::move(domain)] {
    thread::LowerThreadPriority();
    return self->addDomain(serverTypeMask, domain);
  });
}

std::unique_ptr<thread::ThreadHandle> Discovery::startAddSubnet(std::string subnet) {
  auto self = shared_from_this();
  // No priority change is needed here because addSubnet lowers it itself, after connecting.
  return thread::StartThread(
      [self, subnet = std::move(subnet)] { return self->addSubnet(subnet); });
}

}  // namespace cvd::inventory
