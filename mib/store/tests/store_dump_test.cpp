/*
 * Checks the text dump of a store, both as a string and as a file. The first test builds a small
 * store in memory, dumps it to a string stream and compares the whole text, so spacing and order
 * count as much as content. The second goes through the file version in a temporary folder and
 * reads the first line back.
 */
#include "mib/store/store_dump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mib/store/mib_tree.h"
#include "mib/store/tests/store_fixture.h"
#include "testsupport/temp_dir.h"

namespace cvd::mib {
namespace {

TEST(StoreDump, ListsCommunitiesModulesTrapsAndEveryNodeInPreorder) {
  auto store = testing::MinimalStore();
  store->modules.push_back({1, "BASE-SMI", ""});
  store->modules.push_back({2, "ACME-MIB", "1.3.6.1.4.1.99999"});
  _MIB_TRAP linkDown{"linkDown", "acme", "1.3.6.1.4.1.99999", 2, "A link went down", {}, {2}};
  linkDown.variables = {"ifIndex", "ifOperStatus"};
  store->traps.push_back(linkDown);
  store->traps.push_back({"coldStart", "snmp", "1.3.6.1.6.3.1.1.5", 1, "", {}, {1}});
  testing::Define(*store, "1.3", 1, "org", testing::kPlainNode, "organisations");
  // Define returns the node, so the enumeration is set on the node itself. Values are held
  // unsigned: 0xffffffff is expected in the dump as -1.
  testing::Define(*store, "1.3.1", 2, "state").enums = {{1, "up"}, {0xffffffff, "gone"}};
  testing::Define(*store, "2", 1, "joint");
  // MinimalStore counted when iso stood alone, and Define doesn't count, so the totals are renewed
  // here: iso gets 2 descendants but 1 direct child.
  CountNodes(store->root.get());

  std::ostringstream out;
  DumpStore(out, *store);
  EXPECT_EQ(out.str(),
            "communities begin\n"
            "public\n"
            "communities end\n\n"
            "mibs begin\n"
            "BASE-SMI \n"
            "ACME-MIB 1.3.6.1.4.1.99999\n"
            "mibs end\n\n"
            "traps begin\n"
            "linkDown acme vars( ifIndex ifOperStatus ) A link went down\n"
            "coldStart snmp vars( ) \n"
            "traps end\n\n"
            "oids begin\n"
            "Instance: 1  Name: iso  Total: 2  NextLevel: 1 Descr: \n"
            "Instance: 1.3  Name: org  Total: 1  NextLevel: 1 Descr: organisations\n"
            "Instance: 1.3.1  Name: state  Total: 0  NextLevel: 0 Descr: \n"
            "<1 up>, <-1 gone>, \n"
            "Instance: 2  Name: joint  Total: 0  NextLevel: 0 Descr: \n"
            "oids end\n");
}

TEST(StoreDump, FileThatCannotBeCreatedIsReported) {
  cvd::testing::TempDir dir;
  auto store = testing::MinimalStore();
  DumpStoreFile(dir / "mymibs.txt", *store);
  std::ifstream written(dir / "mymibs.txt");
  std::string first;
  std::getline(written, first);
  EXPECT_EQ(first, "communities begin");
  // Nothing creates the folder "missing", so the file can't be created in it.
  EXPECT_EQ(testing::StatusOf([&] { DumpStoreFile(dir / "missing" / "mymibs.txt", *store); }),
            MP_FILE_NOT_ACCESSIBLE);
}

}  // namespace
}  // namespace cvd::mib
