/*
 * Checks how registry values are read as text, how a DWORD is written, and how hexadecimal text
 * becomes a signed 32-bit number. The registry tests share a fixture: they seed its temporary
 * registry through `temp_.set`, call the functions under test on `temp_.registry()`, and read a
 * written value back with `temp_.get`. The two conversion tests run over tables, and a scoped
 * trace names the row that failed.
 */
#include <gtest/gtest.h>

#include "platform/registry/product_keys.h"
#include "platform/registry/registry_values.h"
#include "ui/doubles/temp_registry.h"

namespace cvd::reg {
namespace {

class RegistryValuesTest : public ::testing::Test {
 protected:
  ui::testing::TempRegistry temp_;
};

// Every type reads as text; only REG_SZ and REG_DWORD carry one.
TEST_F(RegistryValuesTest, ReadsEachTypeAsText) {
  // An empty text does not by itself mean failure: a binary value of three bytes succeeds with "",
  // one of 1025 bytes fails with "". So each row states both the result and the text.
  struct Case {
    const char* what;
    Value stored;
    bool ok;
    std::string text;
  } cases[] = {
      {"REG_SZ", Value::String("/opt/halcyra/kx"), true, "/opt/halcyra/kx"},
      {"REG_SZ empty", Value::String(""), true, ""},
      {"REG_SZ cut at NUL", Value::String(std::string("3.1\0junk", 8)), true, "3.1"},
      {"REG_DWORD", Value::Dword(12), true, "12"},
      {"REG_DWORD zero", Value::Dword(0), true, "0"},
      {"REG_DWORD largest", Value::Dword(2147483647u), true, "2147483647"},
      {"REG_DWORD overflow", Value::Dword(2147483648u), false, ""},
      {"REG_DWORD all bits", Value::Dword(0xFFFFFFFFu), false, ""},
      {"REG_EXPAND_SZ", Value::ExpandString("%ROOT%\\kx"), true, ""},
      {"REG_BINARY", Value::Binary({1, 2, 3}), true, ""},
      {"REG_MULTI_SZ", Value::MultiString({"a", "b"}), true, ""},
      {"REG_SZ of 1023 characters", Value::String(std::string(1023, 'x')), true,
       std::string(1023, 'x')},
      {"REG_SZ of 1024 characters", Value::String(std::string(1024, 'x')), false, ""},
      {"REG_BINARY of 1025 bytes", Value::Binary(std::vector<std::uint8_t>(1025, 7)), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row overwrites the same value, type included. The assertion ends the test when storing
    // fails, as the reads below would otherwise judge the data of the row before.
    ASSERT_TRUE(temp_.set(Hive::LocalMachine, kManagerKey, "Probe", c.stored));
    // Starts out non-empty, so a call that leaves its output untouched fails the rows that expect
    // "".
    std::string text = "left over";
    EXPECT_EQ(RegReadValue(temp_.registry(), Hive::LocalMachine, kManagerKey, "Probe", text), c.ok);
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(RegistryValuesTest, AMissingKeyOrValueIsNoSuccess) {
  // Makes sure the key exists, so the first read below fails for want of the value and not of the
  // key.
  ASSERT_TRUE(
      temp_.set(Hive::LocalMachine, kManagerKey, "KxInstallPath", Value::String("/opt/kx")));
  std::string text = "left over";
  EXPECT_FALSE(
      RegReadValue(temp_.registry(), Hive::LocalMachine, kManagerKey, "MaxViewTraps", text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(RegReadValue(temp_.registry(), Hive::LocalMachine, "SOFTWARE\\Halcyra\\Corvida",
                            "LocalRootDir", text));
  // The same path under the other hive is another key.
  EXPECT_FALSE(
      RegReadValue(temp_.registry(), Hive::CurrentUser, kManagerKey, "KxInstallPath", text));
  EXPECT_TRUE(
      RegReadValue(temp_.registry(), Hive::LocalMachine, kManagerKey, "KxInstallPath", text));
  EXPECT_EQ(text, "/opt/kx");
}

TEST_F(RegistryValuesTest, WritesADwordIntoAnExistingKeyOnly) {
  // Stored as a string first: the write has to replace the type as well as the data.
  ASSERT_TRUE(temp_.set(Hive::LocalMachine, kManagerKey, "KxActionUpdate", Value::String("0")));
  EXPECT_TRUE(
      RegWriteDword(temp_.registry(), Hive::LocalMachine, kManagerKey, "KxActionUpdate", 1));
  EXPECT_EQ(temp_.get(Hive::LocalMachine, kManagerKey, "KxActionUpdate"), Value::Dword(1));
  // This value was not stored before, so a missing value is created where a missing key is not.
  // All 32 bits must survive, although reading such a number as text is refused.
  EXPECT_TRUE(RegWriteDword(temp_.registry(), Hive::LocalMachine, kManagerKey, "KxPurgeFreqDays",
                            0xFFFFFFFFu));
  EXPECT_EQ(temp_.get(Hive::LocalMachine, kManagerKey, "KxPurgeFreqDays"),
            Value::Dword(0xFFFFFFFFu));

  const char* missing = "SOFTWARE\\Halcyra\\Marlowen\\Viewer";
  EXPECT_FALSE(RegWriteDword(temp_.registry(), Hive::LocalMachine, missing, "KxActionUpdate", 1));
  Key key;
  EXPECT_EQ(temp_.registry().openKey(Hive::LocalMachine, missing, access::kQueryValue, key),
            win32::kErrorFileNotFound)
      << "the key was created";
}

TEST(HexToLongTest, ConvertsUpperCaseHexUpToTheLargestLong) {
  struct Case {
    const char* hex;
    // No value means the text is refused, while 0 is a real result, for empty text too. The limit
    // is on the number and not on the digits: 24 digits that amount to 7FFFFFFF pass, but
    // 80000000, one more, is refused instead of wrapping to a negative number.
    std::optional<std::int32_t> value;
  } cases[] = {
      {"0000000C", 12},
      {"7FFFFFFF", 2147483647},
      {"80000000", std::nullopt},
      {"FFFFFFFF", std::nullopt},
      {"FFFFFFFFFFFFFFFFFFFFFFFF", std::nullopt},  // far past any wider integer too
      {"00000000000000007FFFFFFF", 2147483647},
      {"ABCDEF", 0xABCDEF},
      {"0", 0},
      {"", 0},
      {"c", std::nullopt},  // lower case is no digit of this text
      {"1G", std::nullopt},
      {"-1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(HexToLong(c.hex), c.value);
  }
}

}  // namespace
}  // namespace cvd::reg
