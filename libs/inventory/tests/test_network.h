// Helpers of the inventory tests: the test network as a browser, and a log that keeps its messages.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "libs/inventory/log_file.h"
#include "libs/inventory/tests/office_map.h"
#include "platform/netbrowse/map_browser.h"
#include "platform/netbrowse/network_map.h"

namespace cvd::inventory::testing {

inline netbrowse::NetworkMap ParsedMap(const std::string& text) {
  netbrowse::NetworkMap map;
  std::string error;
  EXPECT_TRUE(netbrowse::ParseNetworkMap(text, map, error)) << error;
  return map;
}

inline std::shared_ptr<const netbrowse::NetworkBrowser> MapNetwork(
    const std::string& text = kOfficeMap) {
  return std::make_shared<netbrowse::MapBrowser>(ParsedMap(text));
}

// Keeps every message, for tests that check what was logged.
class RecordingLog : public LogSink {
 public:
  void write(std::string_view message) override {
    std::lock_guard lock(mutex_);
    messages_.emplace_back(message);
  }
  std::vector<std::string> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  bool contains(const std::string& message) const {
    for (const auto& m : messages())
      if (m == message) return true;
    return false;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
};

}  // namespace cvd::inventory::testing
