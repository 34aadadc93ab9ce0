// The process-wide state behind the exports: the log, the database connection, the domain
// list for pickers. Made on first use and kept until the process ends, so discovery threads
// that outlive every caller never find it gone.
#pragma once

#include <memory>

#include "libs/inventory/database_link.h"
#include "libs/inventory/discovery.h"
#include "libs/inventory/domain_list.h"
#include "libs/inventory/log_file.h"
#include "libs/inventory/settings.h"
#include "platform/netbrowse/network_browser.h"

namespace cvd::inventory {

class Library {
 public:
  static Library& Instance();

  LogFile& log() { return log_; }
  DatabaseLink& db() { return db_; }
  DomainNames& trustedDomains() { return trustedDomains_; }
  SuiteSettings settings() { return SuiteSettings(reg::Registry::Machine(), log_); }
  InventoryStore store();

  // The network this machine is set up for (network_browser.h); null, logged, when its map
  // cannot be read.
  std::shared_ptr<const netbrowse::NetworkBrowser> browser();
  // Discovery over that network; null when there is none.
  std::shared_ptr<Discovery> discovery();

 private:
  Library() = default;

  LogFile log_;
  DatabaseLink db_{log_};
  DomainNames trustedDomains_;
};

}  // namespace cvd::inventory
