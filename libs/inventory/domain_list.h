// The domain lists of the browsing exports: the DomainNode list handed to callers, and the
// list of domain names that the library keeps for domain pickers.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "libs/inventory/cvd_util.h"
#include "libs/inventory/log_file.h"
#include "platform/netbrowse/network_browser.h"

namespace cvd::inventory {

// Every domain of the network with its computers, in the order the network lists them
// (names cut to fit kCvdNodeNameSize). False, with no list, when the walk fails.
bool BuildDomainList(const netbrowse::NetworkBrowser& browser, DomainNode*& list);
void ReleaseDomainList(DomainNode* list);

// Copies `text` into a caller's buffer of `size` bytes, cut on a character boundary and
// ended by a zero byte. Does nothing for a null buffer.
void CopyOut(char* buffer, std::size_t size, std::string_view text);

// The domain names for pickers. Safe for several threads.
class DomainNames {
 public:
  // Drops the old list and walks the network again; false (logged) when the walk fails.
  bool rebuild(const netbrowse::NetworkBrowser& browser, LogSink& log);
  // The name at `cursor` (0 is the first); the cursor moves to the next name, or to -1 after
  // the last one. False when the cursor is -1 or past the end (then it becomes -1).
  bool next(std::string& name, int& cursor) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> names_;
};

}  // namespace cvd::inventory
