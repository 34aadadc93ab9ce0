// Discovery: the work behind cvdNetworkEnum, cvdAddDomain, cvdAddSubnet and
// cvdUpdateThisSystem, which finds computers on the network and writes them into the
// inventory. The long parts run on threads of their own at the lowest priority; they cannot
// be stopped early, always end with exit code 0, and report what failed only to the log.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "libs/inventory/inventory_store.h"
#include "platform/netbrowse/network_browser.h"
#include "platform/thread/thread_handle.h"

namespace cvd::inventory {

struct DiscoveryTiming {
  // How long the subnet thread sleeps between checks of its host threads.
  std::chrono::milliseconds scanInterval{4000};
};

// Reads NetAccessMode: false when it cannot be read.
using NetAccessReader = std::function<bool(unsigned char& mode)>;

class Discovery : public std::enable_shared_from_this<Discovery> {
 public:
  static constexpr int kSubnetHosts = 256;

  Discovery(std::shared_ptr<const netbrowse::NetworkBrowser> browser, DatabaseLink& db,
            LogSink& log, Clock clock, NetAccessReader netAccessMode, DiscoveryTiming timing = {});

  InventoryStore& store() { return store_; }
  std::string localComputerName() const { return browser_->localComputerName(); }

  // Refreshes one computer from what it reports: its System_Table row (updated, or inserted
  // when new), and its domain's group with its membership. A computer that cannot be
  // resolved or asked is logged as not stored. False only when memory ran out.
  bool refreshComputer(std::string_view name);

  // Every domain and computer the network lists goes into the inventory (what exists stays).
  bool networkSnapshot();

  // The thread bodies.
  long updateDomains();
  long addDomain(std::uint32_t serverTypeMask, const std::string& domain);
  long addSubnet(const std::string& subnet);
  long addSubnetHost(const std::string& address);

  // The threads; null when none could be made.
  std::unique_ptr<thread::ThreadHandle> startUpdateDomains();
  std::unique_ptr<thread::ThreadHandle> startAddDomain(std::uint32_t serverTypeMask,
                                                       std::string domain);
  std::unique_ptr<thread::ThreadHandle> startAddSubnet(std::string subnet);

 private:
  void logFailedRefresh();

  std::shared_ptr<const netbrowse::NetworkBrowser> browser_;
  DatabaseLink& db_;
  LogSink& log_;
  InventoryStore store_;
  NetAccessReader netAccessMode_;
  DiscoveryTiming timing_;
};

}  // namespace cvd::inventory
