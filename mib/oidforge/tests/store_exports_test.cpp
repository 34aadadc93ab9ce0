// The store operations as callers outside the library see them: through liboidforge.so.
#include "mib/oidforge/store_exports.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "mib/store/tests/store_fixture.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using cvd::testing::TempDir;

// Runs in the folder for the life of the object.
class InFolder {
 public:
  // The old folder is stored before the change so that the destructor can go back to it. Declare
  // the object after the TempDir it enters: it is then destroyed first, and the process has left
  // the folder before the TempDir goes.
  explicit InFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST(OidforgeStore, ExportsItsOperationsByTheirPlainNames) {
  // RTLD_NOW resolves the library's undefined functions at load, so a missing one fails here and
  // not at a later call. RTLD_LOCAL keeps its symbols out of the global scope.
  void* library = dlopen(OIDFORGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const char* name :
       {"MpLoadMibs", "MpSaveMibs", "MpReleaseMasterMib", "MpDumpMasterMibs", "MpFindNodeGivenOid",
        "MpFindNodeGivenName", "MpConstructOid", "MpRemoveMib", "MpCompileFile"}) {
    // EXPECT lets the loop go on, so one run reports each missing name.
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  }
  // The work behind the exports stays inside.
  EXPECT_EQ(dlsym(library, "_ZN3cvd3mib10ParseStoreESt4spanIKhLm18446744073709551615EE"), nullptr);
  dlclose(library);
}

TEST(OidforgeStore, SaveLoadSaveThroughTheExportsIsByteIdentical) {
  TempDir dir;
  InFolder in(dir.path());
  // release() hands ownership to the test as a raw pointer, which is what the exports take;
  // MpReleaseMasterMib has to end its life.
  _MIB_LIST* store = cvd::mib::testing::SampleStore().release();
  ASSERT_EQ(MpSaveMibs(nullptr, store), MP_SUCCESS);  // "mymibs.bin" in the current folder
  ASSERT_EQ(MpSaveMibs("copy.bin", store), MP_SUCCESS);
  EXPECT_EQ(MpReleaseMasterMib(store), MP_SUCCESS);

  _MIB_LIST* loaded = nullptr;
  ASSERT_EQ(MpLoadMibs("", &loaded), MP_SUCCESS);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(MpSaveMibs("again.bin", loaded), MP_SUCCESS);
  auto bytes = [](const char* file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // again.bin has been through a load and a second save, so equal bytes show that nothing was lost
  // or reordered on the way. copy.bin shows that saving one store twice gives the same file.
  EXPECT_EQ(bytes("again.bin"), bytes("mymibs.bin"));
  EXPECT_EQ(bytes("copy.bin"), bytes("mymibs.bin"));

  // Loading into a store that exists replaces its lists.
  _MIB_LIST* same = loaded;
  ASSERT_EQ(MpLoadMibs("again.bin", &loaded), MP_SUCCESS);
  // The store object stays at the same address, so other pointers to it remain valid after the
  // reload.
  EXPECT_EQ(loaded, same);
  EXPECT_EQ(loaded->modules.size(), 3u);
  MpReleaseMasterMib(loaded);
}

TEST(OidforgeStore, FailedLoadLeavesTheCallersStoreAsItWas) {
  TempDir dir;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(dir / "damaged.bin") << "not a store file at all";
  _MIB_LIST* none = nullptr;
  EXPECT_EQ(MpLoadMibs((dir / "damaged.bin").c_str(), &none), MP_READ_FAILED);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(MpLoadMibs((dir / "missing.bin").c_str(), &none), MP_FILE_NOT_ACCESSIBLE);
  EXPECT_EQ(none, nullptr);

  _MIB_LIST* store = cvd::mib::testing::SampleStore().release();
  // This time the caller already has a store: the failed load must leave its three modules and its
  // nodes in place.
  EXPECT_EQ(MpLoadMibs((dir / "damaged.bin").c_str(), &store), MP_READ_FAILED);
  EXPECT_EQ(store->modules.size(), 3u);
  EXPECT_NE(MpFindNodeGivenName("acmeMode", store->root.get()), nullptr);
  MpReleaseMasterMib(store);
}

TEST(OidforgeStore, SaveWithoutAStoreWritesNothing) {
  TempDir dir;
  EXPECT_EQ(MpSaveMibs((dir / "mymibs.bin").c_str(), nullptr), MP_SUCCESS);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(OidforgeStore, QueriesRemovalAndOidText) {
  _MIB_LIST* store = cvd::mib::testing::SampleStore().release();
  // The path has a trailing .0 below the node, yet the lookup answers with sysDescr, whose own OID
  // ends at 1.1.1 as checked further down.
  _MASTER_MIB_NODE_TREE* sysDescr = MpFindNodeGivenOid("1.3.6.1.2.1.1.1.0", store->root.get());
  ASSERT_NE(sysDescr, nullptr);
  EXPECT_EQ(sysDescr->name, "sysDescr");
  EXPECT_EQ(MpFindNodeGivenName("sysDescr", store->root.get()), sysDescr);
  EXPECT_EQ(MpFindNodeGivenOid(nullptr, store->root.get()), nullptr);

  char out[kMpOidBufferSize];
  // A marker text: if it is still there after a call, the function did not write to the buffer.
  std::strcpy(out, "untouched");
  ASSERT_EQ(MpConstructOid(sysDescr, out), MP_SUCCESS);
  EXPECT_STREQ(out, "1.3.6.1.2.1.1.1");
  std::strcpy(out, "untouched");
  EXPECT_EQ(MpConstructOid(nullptr, out), MP_GENERAL_ERROR);
  EXPECT_STREQ(out, "untouched");

  // An OID that does not fit the caller's 260 bytes is refused, not cut.
  _MASTER_MIB_NODE_TREE* deep = sysDescr;
  // Each level adds a dot and ten digits, so 30 levels add 330 characters to the 15 of sysDescr's
  // OID. The resulting 345 are well over the buffer size.
  for (int level = 0; level < 30; ++level) {
    auto child = std::make_unique<_MASTER_MIB_NODE_TREE>();
    child->subId = 2000000000;
    child->parent = deep;
    child->definitions.push_back({2, cvd::mib::testing::kPlainNode, 1, "deep", ""});
    deep->firstChild = std::move(child);
    // child is empty after the move, so the pointer is read back from its new owner.
    deep = deep->firstChild.get();
  }
  EXPECT_EQ(MpConstructOid(deep, out), MP_GENERAL_ERROR);
  EXPECT_STREQ(out, "untouched");

  // Module 2 goes; the deep nodes below sysDescr were module 2's too.
  EXPECT_EQ(MpRemoveMib(2, &store->root), MP_SUCCESS);
  EXPECT_EQ(MpFindNodeGivenName("sysDescr", store->root.get()), nullptr);
  EXPECT_EQ(MpFindNodeGivenName("deep", store->root.get()), nullptr);
  // This node is still found, so the removal took out module 2's definitions and not the whole
  // tree.
  EXPECT_NE(MpFindNodeGivenOid("1.3.6.1.2.1", store->root.get()), nullptr);
  MpReleaseMasterMib(store);
}

TEST(OidforgeStore, DumpReportsAFileThatCannotBeCreated) {
  TempDir dir;
  _MIB_LIST* store = cvd::mib::testing::MinimalStore().release();
  EXPECT_EQ(MpDumpMasterMibs((dir / "mymibs.txt").c_str(), store), MP_SUCCESS);
  EXPECT_GT(fs::file_size(dir / "mymibs.txt"), 0u);
  // The folder "missing" does not exist, so the dump file cannot be created.
  EXPECT_EQ(MpDumpMasterMibs((dir / "missing" / "mymibs.txt").c_str(), store),
            MP_FILE_NOT_ACCESSIBLE);
  MpReleaseMasterMib(store);
}

}  // namespace
