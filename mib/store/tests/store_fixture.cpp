/*
 * Builds stores in memory and supplies helpers for status checks and lock contention. Both store
 * builders go through Define, which finds or creates a node and puts a definition on it; parents
 * are defined before their children, and the node counts are computed once the tree is complete.
 * Every call builds a fresh store that the caller owns, so a test may change its copy freely. The
 * lock holder works on the real lock file beside a store file, so it contends with writers through
 * the file system.
 */
#include "mib/store/tests/store_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

#include "mib/store/mib_error.h"
#include "mib/store/mib_tree.h"
#include "mib/store/store_file.h"
#include "mib/store/tree_queries.h"

namespace cvd::mib::testing {

MibNode& Define(_MIB_LIST& store, const std::string& oid, std::uint32_t moduleId,
                const std::string& name, std::uint32_t attributes, const std::string& description) {
  MibNode* node = FindNodeGivenOid(oid, store.root.get());
  // A lookup result counts only if its own OID is exactly the one asked for; a node with another
  // OID is treated as not found.
  if (node == nullptr || ConstructOid(*node) != oid) {
    std::size_t dot = oid.rfind('.');
    auto created = std::make_unique<MibNode>();
    // For "1.3.6" the last dot is at 3, so the text from 4 on gives 6. Without a dot, npos + 1
    // wraps to 0 and the whole string is the number.
    created->subId = static_cast<std::uint32_t>(std::stoul(oid.substr(dot + 1)));
    if (dot == std::string::npos) {
      node = &AppendNode(store.root, nullptr, std::move(created));
    } else {
      MibNode* parent = FindNodeGivenOid(oid.substr(0, dot), store.root.get());
      if (parent == nullptr) throw std::logic_error("no parent for " + oid);
      node = &AppendNode(parent->firstChild, parent, std::move(created));
    }
  }
  _MIB_NODE_DEF definition;
  definition.moduleId = moduleId;
  definition.name = name;
  definition.attributes = attributes;
  definition.description = description;
  // SampleStore defines 1.3.6.1.2.1 for module 1 and then for module 2: the second call finds the
  // existing node, and its definitions end up in the order 2, 1.
  node->definitions.insert(node->definitions.begin(), definition);
  ShowDefinition(*node, definition);
  return *node;
}

std::unique_ptr<_MIB_LIST> MinimalStore() {
  auto store = std::make_unique<_MIB_LIST>();
  store->communities.push_back({1, "public"});
  Define(*store, "1", 1, "iso");
  CountNodes(store->root.get());
  return store;
}

std::unique_ptr<_MIB_LIST> SampleStore() {
  auto store = std::make_unique<_MIB_LIST>();
  store->communities.push_back({1, "public"});
  store->communities.push_back({2, "private"});
  store->modules.push_back({1, "BASE-SMI", ""});
  store->modules.push_back({2, "SYSTEM-MIB", "1.3.6.1.2.1.1"});
  store->modules.push_back({3, "ACME-MIB", "1.3.6.1.4.1.99999"});
  store->textualConventions.push_back({2, "INTEGER", "TruthValue", {{1, "true"}, {2, "false"}}});
  store->textualConventions.push_back({2, "OCTET STRING", "DisplayString", {}});
  store->textualConventions.push_back({3, "TruthValue", "AcmeFlag", {}});

  const std::uint32_t scalarString =
      MakeAttributes(kKindScalar, kAccessReadOnly, kStatusCurrent, kSyntaxString);
  const std::uint32_t scalarInteger =
      MakeAttributes(kKindScalar, kAccessReadWrite, kStatusCurrent, kSyntaxInteger);
  Define(*store, "1", 1, "iso");
  Define(*store, "1.3", 1, "org");
  Define(*store, "1.3.6", 1, "dod");
  Define(*store, "1.3.6.1", 1, "internet");
  Define(*store, "1.3.6.1.2", 1, "mgmt");
  Define(*store, "1.3.6.1.2.1", 1, "mib-2");
  Define(*store, "1.3.6.1.2.1", 2, "mib-2", kPlainNode, "The MIB module for managed nodes");
  Define(*store, "1.3.6.1.2.1.1", 2, "system");
  Define(*store, "1.3.6.1.2.1.1.1", 2, "sysDescr", scalarString, "A textual description");
  Define(*store, "1.3.6.1.2.1.1.2", 2, "sysObjectID",
         MakeAttributes(kKindScalar, kAccessReadOnly, kStatusCurrent, kSyntaxObjectId));
  Define(*store, "1.3.6.1.4", 1, "private");
  Define(*store, "1.3.6.1.4.1", 1, "enterprises");
  Define(*store, "1.3.6.1.4.1.99999", 3, "acme");
  Define(*store, "1.3.6.1.4.1.99999.1", 3, "acmeTable",
         MakeAttributes(kKindTable, kAccessNotAccessible, kStatusCurrent, kSyntaxAggregate));
  Define(*store, "1.3.6.1.4.1.99999.1.1", 3, "acmeEntry",
         MakeAttributes(kKindRow, kAccessNotAccessible, kStatusCurrent, kSyntaxUnknown));
  Define(*store, "1.3.6.1.4.1.99999.1.1.1", 3, "acmePortState",
         MakeAttributes(kKindColumn, kAccessReadOnly, kStatusDeprecated, kSyntaxInteger),
         "The state of a port")
      .enums = {{1, "up"}, {2, "down"}, {0xffffffff, "unknown"}};
  Define(*store, "1.3.6.1.4.1.99999.2", 3, "acmeMode", scalarInteger).enums = {{1, "on"}};
  // Must follow the last Define, which adds nodes without updating any counts.
  CountNodes(store->root.get());

  store->traps.push_back(
      {"acmePortDown", "acme", "1.3.6.1.4.1.99999", 2, "A port went down", {"acmePortState"}, {3}});
  store->traps.push_back({"acmeRestart", "acme", "1.3.6.1.4.1.99999", 1, "", {}, {3, 1}});
  return store;
}

// Only MibError becomes a status; any other exception passes through to the caller.
MP_STATUS StatusOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const MibError& error) {
    return error.status();
  }
  return MP_SUCCESS;
}

// An flock belongs to the open file description, so it also conflicts with a separate open of the
// lock file in the same process. LOCK_NB makes a lock that is already held fail at once.
WriterLockHeld::WriterLockHeld(const std::filesystem::path& storeFile)
    : fd_(::open(StoreLockPath(storeFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
  if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // The destructor doesn't run when a constructor throws, so the descriptor has to be closed
    // here.
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error("cannot lock " + StoreLockPath(storeFile).string());
  }
}

// Closing the descriptor drops the flock, provided no forked child still holds a copy; the lock
// file itself stays.
WriterLockHeld::~WriterLockHeld() { ::close(fd_); }

}  // namespace cvd::mib::testing
