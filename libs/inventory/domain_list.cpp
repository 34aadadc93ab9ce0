/*
 * Turns a walk of the network's domains into two forms. One is a linked list of nodes that the
 * caller owns and gives back to ReleaseDomainList; the other is a vector of names behind a mutex,
 * read one at a time through a cursor the caller keeps.
 */
#include "libs/inventory/domain_list.h"

#include <cstring>
#include <memory>

#include "db/odbc/text_value.h"
#include "platform/netbrowse/names.h"
#include "platform/text/string_printf.h"

namespace cvd::inventory {

namespace {
constexpr const char* kWalkFailed = "Function '%s' returned error number %d .\n";
}  // namespace

void CopyOut(char* buffer, std::size_t size, std::string_view text) {
  if (buffer == nullptr || size == 0) return;
  // One byte is kept for the ending zero: with a size of 4, "abcdef" becomes "abc". The cut may be
  // shorter when a character would be split.
  std::string cut = db::CutUtf8(std::string(text), size - 1);
  std::memcpy(buffer, cut.data(), cut.size());
  buffer[cut.size()] = '\0';
}

bool BuildDomainList(const netbrowse::NetworkBrowser& browser, DomainNode*& list) {
  std::vector<netbrowse::DomainInfo> domains;
  if (browser.domains(domains) != netbrowse::kSuccess) return false;
  DomainNode* first = nullptr;
  // The tail points at the link to fill next, first the head and then the last node's next, so
  // nodes are appended in network order without walking the list.
  DomainNode** domainTail = &first;
  for (const auto& domain : domains) {
    auto node = std::make_unique<DomainNode>();
    CopyOut(node->name, sizeof node->name, domain.name);
    SystemNode** systemTail = &node->systems;
    for (const auto& computer : domain.computers) {
      auto system = std::make_unique<SystemNode>();
      CopyOut(system->name, sizeof system->name, netbrowse::ComputerPart(computer));
      *systemTail = system.release();
      systemTail = &(*systemTail)->next;
    }
    *domainTail = node.release();
    domainTail = &(*domainTail)->next;
  }
  list = first;
  return true;
}

void ReleaseDomainList(DomainNode* list) {
  while (list != nullptr) {
    std::unique_ptr<DomainNode> domain(list);
    // The next pointer is read now because the node is freed at the end of this pass.
    list = domain->next;
    for (SystemNode* system = domain->systems; system != nullptr;) {
      std::unique_ptr<SystemNode> gone(system);
      system = gone->next;
    }
  }
}

bool DomainNames::rebuild(const netbrowse::NetworkBrowser& browser, LogSink& log) {
  std::vector<netbrowse::DomainInfo> domains;
  // The walk is done before locking, so readers are not held up while the network answers.
  bool walked = browser.domains(domains) == netbrowse::kSuccess;
  std::lock_guard lock(mutex_);
  names_.clear();
  if (!walked) {
    log.write(StringPrintf(kWalkFailed, "cvdBuildTrustedDomainsList", -1));
    return false;
  }
  for (const auto& domain : domains)
    names_.push_back(db::CutUtf8(domain.name, kCvdNodeNameSize - 1));
  return true;
}

bool DomainNames::next(std::string& name, int& cursor) const {
  std::lock_guard lock(mutex_);
  if (cursor < 0 || std::size_t(cursor) >= names_.size()) {
    cursor = -1;
    return false;
  }
  name = names_[std::size_t(cursor)];
  // With three names, cursor 2 returns the third and becomes -1.
  cursor = std::size_t(cursor) + 1 < names_.size() ? cursor + 1 : -1;
  return true;
}

void DomainNames::clear() {
  std::lock_guard lock(mutex_);
  names_.clear();
}

}  // namespace cvd::inventory
