#include <gtest/gtest.h>

#include <fstream>

#include "platform/netbrowse/local_browser.h"
#include "platform/netbrowse/map_browser.h"
#include "platform/netbrowse/names.h"
#include "platform/netbrowse/network_map.h"
#include "testsupport/temp_dir.h"

namespace cvd::netbrowse {
namespace {

constexpr const char* kOffice =
    R"(# Two domains, one computer outside any domain, shares and extra names.
[domain SALES]
comment = Sales floor

[computer SALES1]
domain = SALES
platform = 500
version = 5.0
type = workstation | server | server_nt
comment = Sales file server
address = 192.0.2.10
address = 192.0.2.11
this-computer = yes

[computer sales2]
domain = sales
platform = 400
version = 4.10
type = 0x1
registry-version = 4.10

[computer LAB1]
domain = LAB
version = 5.1
type = workstation | nt
address = 192.0.2.20

[computer LONER]
address = 192.0.2.30

[share \\SALES1\Docs]
type = disk
remark = Documents
path = C:\Docs\
max-uses = 10
current-uses = 2

[share \\sales1\Print Room]
type = print | special
password = secret

[names]
printer1 = 192.0.2.50
printer1 = 192.0.2.51
)";

NetworkMap Parse(const char* text) {
  NetworkMap map;
  std::string error;
  EXPECT_TRUE(ParseNetworkMap(text, map, error)) << error;
  return map;
}

std::vector<std::string> Names(const std::vector<ServerInfo>& servers) {
  std::vector<std::string> names;
  for (const auto& s : servers) names.push_back(s.name);
  return names;
}

TEST(NetworkMap, DomainsListTheirComputersInFileOrder) {
  MapBrowser browser(Parse(kOffice));
  std::vector<DomainInfo> domains;
  ASSERT_EQ(browser.domains(domains), kSuccess);
  ASSERT_EQ(domains.size(), 2u);
  EXPECT_EQ(domains[0].name, "SALES");
  EXPECT_EQ(domains[0].comment, "Sales floor");
  EXPECT_EQ(domains[0].computers, (std::vector<std::string>{"SALES1", "sales2"}));
  // A domain that only a computer names exists too; a computer without one is in none.
  EXPECT_EQ(domains[1].name, "LAB");
  EXPECT_EQ(domains[1].computers, (std::vector<std::string>{"LAB1"}));
}

TEST(NetworkMap, ComputersAreFoundByNameOrAddress) {
  MapBrowser browser(Parse(kOffice));
  struct Case {
    const char* asked;
    long result;
    const char* name;
  } cases[] = {
      {"SALES1", kSuccess, "SALES1"},     {"\\\\sales1", kSuccess, "SALES1"},
      {"192.0.2.11", kSuccess, "SALES1"}, {"", kSuccess, "SALES1"},
      {"Sales2", kSuccess, "sales2"},     {"192.0.2.99", kErrorBadNetPath, ""},
      {"NOSUCH", kErrorBadNetPath, ""},   {"printer1", kErrorBadNetPath, ""},
  };
  for (const auto& c : cases) {
    ServerInfo info;
    EXPECT_EQ(browser.serverInfo(c.asked, info), c.result) << c.asked;
    if (c.result == kSuccess) {
      EXPECT_EQ(info.name, c.name) << c.asked;
    }
  }
  ServerInfo sales2;
  ASSERT_EQ(browser.serverInfo("sales2", sales2), kSuccess);
  EXPECT_EQ(sales2.platformId, 400u);
  EXPECT_EQ(sales2.versionMajor, 4u);
  EXPECT_EQ(sales2.versionMinor, 10u);
  ServerInfo sales1;
  ASSERT_EQ(browser.serverInfo("sales1", sales1), kSuccess);
  EXPECT_EQ(sales1.type, server_type::kWorkstation | server_type::kServer | server_type::kServerNt);
  EXPECT_EQ(sales1.comment, "Sales file server");

  WorkstationInfo station;
  ASSERT_EQ(browser.workstationInfo("192.0.2.20", station), kSuccess);
  EXPECT_EQ(station.computerName, "LAB1");
  EXPECT_EQ(station.domain, "LAB");
  ASSERT_EQ(browser.workstationInfo("LONER", station), kSuccess);
  EXPECT_EQ(station.domain, "");
}

TEST(NetworkMap, ServerListsKeepOnlyComputersWithAMaskBit) {
  MapBrowser browser(Parse(kOffice));
  struct Case {
    const char* domain;
    std::uint32_t mask;
    long result;
    std::vector<std::string> names;
  } cases[] = {
      {"SALES", server_type::kAll, kSuccess, {"SALES1", "sales2"}},
      {"sales", server_type::kWorkstation, kSuccess, {"SALES1", "sales2"}},
      {"SALES", server_type::kServerNt, kSuccess, {"SALES1"}},
      {"SALES", server_type::kDomainController, kSuccess, {}},
      {"LAB", server_type::kNt | server_type::kServer, kSuccess, {"LAB1"}},
      {"ELSEWHERE", server_type::kAll, kErrorNoBrowserServers, {}},
  };
  for (const auto& c : cases) {
    std::vector<ServerInfo> servers;
    EXPECT_EQ(browser.servers(c.domain, c.mask, servers), c.result) << c.domain << " " << c.mask;
    EXPECT_EQ(Names(servers), c.names) << c.domain << " " << c.mask;
  }
}

TEST(NetworkMap, SharesCarryEveryField) {
  MapBrowser browser(Parse(kOffice));
  std::vector<ShareInfo> shares;
  ASSERT_EQ(browser.shares("", shares), kSuccess);  // this computer is SALES1
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(shares[0].name, "Docs");
  EXPECT_EQ(shares[0].type, share_type::kDisk);
  EXPECT_EQ(shares[0].remark, "Documents");
  EXPECT_EQ(shares[0].path, "C:\\Docs\\");
  EXPECT_EQ(shares[0].maxUses, 10);
  EXPECT_EQ(shares[0].currentUses, 2);
  EXPECT_EQ(shares[1].name, "Print Room");
  EXPECT_EQ(shares[1].type, share_type::kPrintQueue | share_type::kSpecial);
  EXPECT_EQ(shares[1].maxUses, -1);
  EXPECT_EQ(shares[1].password, "secret");

  ASSERT_EQ(browser.shares("LAB1", shares), kSuccess);
  EXPECT_TRUE(shares.empty());
  EXPECT_EQ(browser.shares("NOSUCH", shares), kErrorBadNetPath);
}

TEST(NetworkMap, RegistryVersionIsKeptOnlyWhereGiven) {
  MapBrowser browser(Parse(kOffice));
  std::string version;
  EXPECT_EQ(browser.versionText("SALES2", version), kSuccess);
  EXPECT_EQ(version, "4.10");
  EXPECT_EQ(browser.versionText("SALES1", version), kErrorFileNotFound);
  EXPECT_EQ(browser.versionText("NOSUCH", version), kErrorBadNetPath);
}

TEST(NetworkMap, NamesComeFromTheMapAlone) {
  MapBrowser browser(Parse(kOffice));
  struct Case {
    const char* name;
    long result;
    std::vector<std::string> addresses;
  } cases[] = {
      {"sales1", kSuccess, {"192.0.2.10", "192.0.2.11"}},
      {"PRINTER1", kSuccess, {"192.0.2.50", "192.0.2.51"}},
      {"192.0.2.77", kSuccess, {"192.0.2.77"}},
      {"sales2", kErrorHostNotFound, {}},     // a computer without an address
      {"localhost", kErrorHostNotFound, {}},  // not in the map, so not asked elsewhere
  };
  for (const auto& c : cases) {
    std::vector<in_addr> found;
    EXPECT_EQ(browser.addressesOf(c.name, found), c.result) << c.name;
    std::vector<std::string> texts;
    for (in_addr a : found) texts.push_back(DottedText(a));
    EXPECT_EQ(texts, c.addresses) << c.name;
  }
  struct Reverse {
    const char* address;
    long result;
    const char* name;
  } reverses[] = {{"192.0.2.11", kSuccess, "SALES1"},
                  {"192.0.2.51", kSuccess, "printer1"},
                  {"127.0.0.1", kErrorHostNotFound, ""}};
  for (const auto& r : reverses) {
    std::string name;
    EXPECT_EQ(browser.nameOf(*ParseDotted(r.address), name), r.result) << r.address;
    EXPECT_EQ(name, r.name) << r.address;
  }
}

TEST(NetworkMap, MistakesAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"comment = x\n", "line 1: a value before the first section"},
      {"[computer A]\nplatform = five\n", "line 2: bad value for platform: five"},
      {"[computer A]\nversion = 5.x\n", "line 2: bad value for version: 5.x"},
      {"[computer A]\ntype = workstation | printer\n",
       "line 2: bad value for type: workstation | printer"},
      {"[computer A]\naddress = 192.0.2.300\n", "line 2: bad value for address: 192.0.2.300"},
      {"[computer A]\ncolour = blue\n", "line 2: unknown key colour"},
      {"[computer A]\n\n[computer a]\n", "line 3: computer a is described twice or has a bad name"},
      {"[domain D]\n[domain d]\n", "line 2: domain d is described twice"},
      {"[printer P]\n", "line 1: unknown section [printer P]"},
      {"[computer]\n", "line 1: section [computer] needs a name"},
      {"[share SALES1\\Docs]\n", "line 1: a share is named \\\\computer\\share"},
      {"[share \\\\GHOST\\Docs]\n", "line 1: share of unknown computer GHOST"},
      {"[computer A]\nthis-computer = yes\n[computer B]\nthis-computer = yes\n",
       "line 4: only one computer can be this computer"},
      {"[names]\nhost = nowhere\n", "line 2: bad value for host: nowhere"},
      {"[computer A]\njust words\n", "line 2: neither a [section] nor a name = value line"},
  };
  for (const auto& c : cases) {
    NetworkMap map;
    std::string error;
    EXPECT_FALSE(ParseNetworkMap(c.text, map, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(NetworkMap, TheSettingChoosesTheMap) {
  cvd::testing::TempDir dir;
  std::ofstream(dir / "office.map") << kOffice;
  std::ofstream(dir / "broken.map") << "[computer A]\nplatform = x\n";

  std::unique_ptr<NetworkBrowser> browser;
  std::string problem;
  {
    cvd::testing::ScopedEnv env(kMapVariable, (dir / "office.map").string());
    ASSERT_EQ(OpenNetworkBrowser(browser, problem), kSuccess) << problem;
    EXPECT_EQ(browser->localComputerName(), "SALES1");
  }
  {
    cvd::testing::ScopedEnv env(kMapVariable, (dir / "broken.map").string());
    EXPECT_EQ(OpenNetworkBrowser(browser, problem), kErrorNoNetwork);
    EXPECT_EQ(problem, (dir / "broken.map").string() + ": line 2: bad value for platform: x");
  }
  {
    cvd::testing::ScopedEnv env(kMapVariable, (dir / "missing.map").string());
    EXPECT_EQ(OpenNetworkBrowser(browser, problem), kErrorNoNetwork);
    EXPECT_EQ(problem, "cannot read the network map " + (dir / "missing.map").string());
  }
  {
    cvd::testing::ScopedEnv env(kMapVariable, "");
    ASSERT_EQ(OpenNetworkBrowser(browser, problem), kSuccess);
    EXPECT_EQ(browser->localComputerName(), HostComputerName());
  }
}

}  // namespace
}  // namespace cvd::netbrowse
