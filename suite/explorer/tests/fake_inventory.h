// A network inventory whose answers a test sets, and which records what it was asked.
#pragma once

#include <map>

#include "suite/explorer/network_inventory.h"

namespace cvd::explorer::testing {

class FakeInventory : public NetworkInventory {
 public:
  std::optional<std::string> currentDomainName() override { return currentDomain; }
  std::optional<std::vector<DomainComputers>> domains() override { return network; }
  std::vector<ShareInfo> shares(const std::string& computer) override {
    asked.push_back("shares " + computer);
    // A computer without an entry gets an empty list, and operator[] adds that entry to the map.
    return shareLists[computer];
  }
  int querySystemType(const std::string& computer) override {
    // Recorded before the lookup, so a query for an unknown computer, answered with -1, is seen
    // too.
    asked.push_back("query " + computer);
    auto found = types.find(computer);
    return found == types.end() ? -1 : found->second;
  }
  std::string thisComputer() override { return thisComputerName; }
  // Reports success but leaves types as it was, so a test can see the request without any new type
  // appearing.
  bool updateThisSystem(const std::string& computer) override {
    asked.push_back("update " + computer);
    return true;
  }

  std::optional<std::string> currentDomain;
  // Without a value until a test sets it, which domains() passes on as it is.
  std::optional<std::vector<DomainComputers>> network;
  std::map<std::string, std::vector<ShareInfo>> shareLists;
  std::map<std::string, int> types;
  std::string thisComputerName = "HERE";
  std::vector<std::string> asked;
};

}  // namespace cvd::explorer::testing
