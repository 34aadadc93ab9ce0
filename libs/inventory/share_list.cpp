/*
 * Walks a server's shares through an opaque buffer that the caller holds between calls. The first
 * function allocates the list and sets the counters; the second copies out one entry per call and
 * frees the list at the end.
 */
#include "libs/inventory/share_list.h"

#include <memory>
#include <vector>

#include "libs/inventory/domain_list.h"

namespace cvd::inventory {
namespace {

struct ShareEnumeration {
  std::vector<netbrowse::ShareInfo> shares;
};

}  // namespace

// On failure the three outputs stay untouched and nothing is left to free.
bool EnumerateShares(const netbrowse::NetworkBrowser& browser, const char* server, void** buffer,
                     int* count, int* index) {
  auto enumeration = std::make_unique<ShareEnumeration>();
  if (browser.shares(server ? server : "", enumeration->shares) != netbrowse::kSuccess ||
      enumeration->shares.empty())
    return false;
  *count = int(enumeration->shares.size());
  *index = 1;
  *buffer = enumeration.release();
  return true;
}

// The index counts from 1, so with 3 shares the fourth call frees the list, clears the pointer and
// returns false. Callers must continue until that false, as no other step here releases the list.
bool NextShare(void** buffer, const int* count, int* index, ShareEntry* out) {
  auto* enumeration = static_cast<ShareEnumeration*>(*buffer);
  // The count lives with the caller, so the index is also checked against the real list.
  if (*index < 1 || *index > *count || std::size_t(*index) > enumeration->shares.size()) {
    delete enumeration;
    *buffer = nullptr;
    return false;
  }
  const netbrowse::ShareInfo& share = enumeration->shares[std::size_t(*index - 1)];
  CopyOut(out->netName, kCvdTextBufferSize, share.name);
  out->type = share.type;
  CopyOut(out->remark, kCvdTextBufferSize, share.remark);
  out->permissions = share.permissions;
  out->maxUses = share.maxUses;
  out->currentUses = share.currentUses;
  CopyOut(out->path, kCvdTextBufferSize, share.path);
  CopyOut(out->password, kCvdTextBufferSize, share.password);
  out->reserved = 0;
  ++*index;
  return true;
}

}  // namespace cvd::inventory
