/*
 * Checks that RaiseActionUpdate sets the manager's update flag to 1 through the writer it is
 * handed, and reports failure when that writer fails. Two tests use a registry kept in a temporary
 * directory, the third a recording function.
 */
#include "console/store/reload_flag.h"

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"

namespace {

using namespace cvd::alerts;
using cvd::reg::Hive;
using cvd::reg::Key;
using cvd::reg::Registry;
using cvd::reg::Value;
namespace access = cvd::reg::access;

class ReloadFlagTest : public ::testing::Test {
 protected:
  // Must stay above the registry: members are initialized in declaration order, and the registry
  // opens on this directory's path.
  cvd::testing::TempDir root;
  Registry registry = Registry::Open(root.path(), "alice");

  // A missing key and a missing value both give an empty optional, which never equals an expected
  // DWORD.
  std::optional<Value> Flag() {
    Key key;
    if (registry.openKey(Hive::LocalMachine, kManagerKey, access::kRead, key) != 0) return {};
    Value value;
    if (key.query(kActionUpdateValue, value) != 0) return {};
    return value;
  }
};

TEST_F(ReloadFlagTest, SetsTheFlagAsADword) {
  Key key;
  ASSERT_EQ(registry.createKey(Hive::LocalMachine, kManagerKey, access::kAllAccess, key), 0);
  ASSERT_EQ(key.set(kActionUpdateValue, Value::Dword(0)), 0);
  EXPECT_TRUE(RaiseActionUpdate(RegistryDwordWriter(registry)));
  EXPECT_EQ(Flag(), Value::Dword(1));
  // Raising it again keeps it raised.
  EXPECT_TRUE(RaiseActionUpdate(RegistryDwordWriter(registry)));
  EXPECT_EQ(Flag(), Value::Dword(1));
}

TEST_F(ReloadFlagTest, AMissingKeyIsNeverCreated) {
  Key parent;
  // Only the parent exists, so the writer would have to create the manager key to succeed.
  ASSERT_EQ(registry.createKey(Hive::LocalMachine, "SOFTWARE\\Halcyra", access::kAllAccess, parent),
            0);
  EXPECT_FALSE(RaiseActionUpdate(RegistryDwordWriter(registry)));
  Key manager;
  EXPECT_EQ(registry.openKey(Hive::LocalMachine, kManagerKey, access::kRead, manager),
            cvd::win32::kErrorFileNotFound);
}

TEST_F(ReloadFlagTest, GoesThroughTheWriterItIsGiven) {
  std::vector<std::tuple<Hive, std::string, std::string, std::uint32_t>> calls;
  // Records its arguments and refuses, which shows that the result is passed on and that a refusal
  // is not retried.
  DwordWriter refuse = [&](Hive hive, std::string_view path, std::string_view name,
                           std::uint32_t value) {
    calls.emplace_back(hive, std::string(path), std::string(name), value);
    return false;
  };
  EXPECT_FALSE(RaiseActionUpdate(refuse));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0],
            std::make_tuple(Hive::LocalMachine, std::string("SOFTWARE\\Halcyra\\Marlowen\\Manager"),
                            std::string("KxActionUpdate"), 1u));
}

}  // namespace
