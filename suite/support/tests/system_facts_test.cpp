// This computer's facts against what the kernel reports, the report's megabytes, versions
// stated by files of the build, and registry values read as the steps read them.
#include "suite/support/system_facts.h"
#include "platform/registry/registry_values.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "testsupport/temp_dir.h"
#include "ui/doubles/temp_registry.h"

namespace cvd::support {
namespace {

std::filesystem::path Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

TEST(SystemFactsTest, MegabytesOfTheReport) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {{0, "0 MB"},
               {1043321, "1 MB"},
               {1048576, "1 MB"},
               {100ull << 20, "101 MB"},
               {128ull << 20, "129 MB"},
               // Beyond 32 bits: 5 GiB and 64 GiB.
               {5ull << 30, "5146 MB"},
               {64ull << 30, "65866 MB"}};
  for (const auto& c : cases) EXPECT_EQ(MegabytesText(c.bytes), c.text) << c.bytes;
}

TEST(SystemFactsTest, MemoryAndDiskAgreeWithTheKernel) {
  SystemFacts facts;
  // MemTotal of /proc/meminfo, read here on its own.
  std::ifstream meminfo("/proc/meminfo");
  std::string key, unit;
  std::uint64_t kilobytes = 0;
  meminfo >> key >> kilobytes >> unit;
  ASSERT_EQ(key, "MemTotal:");
  EXPECT_EQ(facts.totalRamBytes(), kilobytes * 1024);
  EXPECT_EQ(facts.getTotalRam(), MegabytesText(kilobytes * 1024));

  // The free blocks of a disk that nothing writes to while the test runs.
  struct statvfs fs {};
  ASSERT_EQ(statvfs("/", &fs), 0);
  FactSources rootDisk;
  rootDisk.disk = "/";
  SystemFacts root(rootDisk);
  std::uint64_t free = static_cast<std::uint64_t>(fs.f_bfree) * fs.f_frsize;
  EXPECT_NEAR(static_cast<double>(root.freeDiskBytes()), static_cast<double>(free), 1 << 24);
  ReportFields report;
  EXPECT_EQ(root.getFreeDiskSpace(report), report.gFreeDiskSpace);
  EXPECT_EQ(report.gFreeDiskSpace.substr(report.gFreeDiskSpace.size() - 3), " MB");
}

// The upstream part of an installed Debian package's version ("0.9998" of "0.9998-3+b1"),
// as dpkg tells it; empty when the package is not installed.
std::string DebianPackageVersion(const std::string& package) {
  std::string command = "dpkg-query -W -f='${Version}' " + package + " 2>/dev/null";
  std::string version;
  if (FILE* out = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, out)) version += buffer;
    pclose(out);
  }
  if (auto colon = version.find(':'); colon != std::string::npos) version.erase(0, colon + 1);
  if (auto dash = version.rfind('-'); dash != std::string::npos) version.erase(dash);
  return version;
}

TEST(SystemFactsTest, FactsFromFilesOfTheirOwn) {
  cvd::testing::TempDir dir;
  // 96 GiB of memory, beyond every 32-bit count.
  SystemFacts facts(
      {.osRelease = Write(dir.path() / "os-release",
                          "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux "
                          "12 (bookworm)\"\nID=debian\n"),
       .meminfo = Write(dir.path() / "meminfo", "MemTotal:       100663296 kB\nMemFree:  1 kB\n"),
       .disk = dir.path(),
       .odbcFolder = dir.path()});
  ReportFields report;
  EXPECT_EQ(facts.getOSTypeInfo(report), "Debian GNU/Linux 12 (bookworm)");
  EXPECT_FALSE(report.gServicePack.empty());
  EXPECT_EQ(facts.totalRamBytes(), 100663296ull * 1024);
  EXPECT_EQ(facts.getTotalRam(), "98799 MB");

  // No odbcinst.ini: " - "; a driver without a version note: the prefix alone; one of ours:
  // its padded version.
  EXPECT_EQ(facts.getODBCVersionInfo(), " - ");
  Write(dir.path() / "odbcinst.ini", "[SQLite3]\nDriver=/nonexistent/libsqlite3odbc.so\n");
  EXPECT_EQ(facts.getODBCVersionInfo(), "SQLite3 ODBC Driver version ");
  Write(dir.path() / "odbcinst.ini",
        "[PostgreSQL Unicode]\nDriver=psqlodbcw.so\n[SQLite3]\nDescription=x\nDriver=" +
            std::string(TEST_PROGRAM) + "\n");
  EXPECT_EQ(facts.getODBCVersionInfo(), "SQLite3 ODBC Driver version 3.00.0000");
  // The driver as Debian registers it, by its bare file name, which the driver manager finds
  // in its own folder of drivers: the version of the package that installed it.
  const std::string installed = DebianPackageVersion("libsqliteodbc");
  if (!installed.empty()) {
    Write(dir.path() / "odbcinst.ini",
          "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=libsqlite3odbc.so\n"
          "Setup=libsqlite3odbc.so\nUsageCount=1\n");
    EXPECT_EQ(facts.getODBCVersionInfo(), "SQLite3 ODBC Driver version " + installed);
  }

  FactSources none;
  none.osRelease = none.meminfo = dir.path() / "none";
  SystemFacts nothing(none);
  EXPECT_EQ(nothing.totalRamBytes(), 0u);
  EXPECT_EQ(nothing.getTotalRam(), "0 MB");
}

TEST(SystemFactsTest, VersionsThatFilesState) {
  EXPECT_EQ(getFileVersionText(TEST_PROGRAM), "3.0.0.0");
  EXPECT_EQ(getFileVersionPadded(TEST_PROGRAM), "3.00.0000");
  EXPECT_EQ(getFileVersionText("/nonexistent"), "0.0.0.0");
  EXPECT_EQ(getFileVersionPadded("/nonexistent"), "");
  EXPECT_EQ(versionPairText(0x00020001), "2.1");
  EXPECT_EQ(versionPairText(0x17830000), "6019.0");

  cvd::testing::TempDir dir;
  auto ini = Write(dir.path() / "odbcinst.ini",
                   "[A]\nDriver=" + std::string(TEST_PROGRAM) + "\n[B]\nSetup=x\n");
  EXPECT_EQ(getDriverFileVersion("A", ini), "3.00.0000");
  EXPECT_EQ(getDriverFileVersion("B", ini), "");
  EXPECT_EQ(getDriverFileVersion("C", ini), "");
}

TEST(SystemFactsTest, RegistryValuesIntoAText) {
  ui::testing::TempRegistry registry;
  const char* key = "SOFTWARE\\Halcyra\\Test";
  using reg::Value;
  ASSERT_TRUE(registry.set(reg::Hive::LocalMachine, key, "Text", Value::String("C:\\cvd")));
  ASSERT_TRUE(registry.set(reg::Hive::LocalMachine, key, "Empty", Value::String("")));
  ASSERT_TRUE(registry.set(reg::Hive::LocalMachine, key, "Number", Value::Dword(610)));
  ASSERT_TRUE(registry.set(reg::Hive::LocalMachine, key, "Negative", Value::Dword(0xFFFFFFFF)));
  ASSERT_TRUE(registry.set(reg::Hive::LocalMachine, key, "Expand", Value::ExpandString("%X%")));
  ASSERT_TRUE(registry.set(reg::Hive::LocalMachine, key, "Multi", Value::MultiString({"a", "b"})));
  reg::Key opened;
  ASSERT_EQ(
      registry.registry().openKey(reg::Hive::LocalMachine, key, reg::access::kQueryValue, opened),
      0);
  struct Case {
    const char* value;
    const char* before;
    const char* after;
  } cases[] = {{"Text", "old", "C:\\cvd"}, {"Empty", "old", ""},   {"Number", "old", "610"},
               {"Negative", "old", "-1"},  {"Missing", "old", ""}, {"Expand", "old", "old"},
               {"Multi", "old", "old"}};
  for (const auto& c : cases) {
    std::string result = c.before;
    reg::readRegistryValue(opened, c.value, result);
    EXPECT_EQ(result, c.after) << c.value;
  }
  EXPECT_EQ(reg::ReadMachineValue(registry.registry(), key, "Number"), "610");
  EXPECT_EQ(reg::ReadMachineValue(registry.registry(), "SOFTWARE\\Missing", "Number"), "");
}

}  // namespace
}  // namespace cvd::support
