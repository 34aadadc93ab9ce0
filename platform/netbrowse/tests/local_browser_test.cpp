/*
 * Checks the smb.conf parser, what LocalBrowser reports about the machine running the tests, and
 * the parser of dotted addresses. The LocalFacts fixture writes an os-release and, on request, an
 * smb.conf into a temporary folder and hands their paths to the browser. The system's description,
 * workgroup and shares are therefore fixed, while the computer name and addresses belong to the
 * real host and are compared with HostComputerName() instead of literals.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/netbrowse/local_browser.h"
#include "platform/netbrowse/names.h"
#include "platform/netbrowse/samba_config.h"
#include "testsupport/temp_dir.h"

namespace cvd::netbrowse {
namespace {

// Mixes the forms the parser must cope with: parameter names with blanks and capitals, a comment
// line, a value continued after a backslash, and sections that are not shares.
constexpr const char* kSmbConf = R"([global]
   Work Group = office
   server string = %h server

[homes]
   browseable = no

[Public]
   comment = Files for everyone
   path = /srv/public
   Max Connections = 5

; a printer queue of its own
[laser]
   comment = Second floor \
             laser printer
   path = /var/spool/samba
   printable = yes

[printers]
   printable = yes
)";

// Five sections yield two shares, because [global], [homes] and [printers] are left out.
TEST(SambaConfig, SharesAndWorkgroupAreRead) {
  SambaConfig config = ParseSambaConfig(kSmbConf);
  EXPECT_TRUE(config.present);
  EXPECT_EQ(config.workgroup, "office");
  ASSERT_EQ(config.shares.size(), 2u);
  EXPECT_EQ(config.shares[0].name, "Public");
  EXPECT_EQ(config.shares[0].remark, "Files for everyone");
  EXPECT_EQ(config.shares[0].path, "/srv/public");
  EXPECT_EQ(config.shares[0].type, share_type::kDisk);
  EXPECT_EQ(config.shares[0].maxUses, 5);
  EXPECT_EQ(config.shares[1].name, "laser");
  // The continued line is joined with a single blank; its indentation is dropped.
  EXPECT_EQ(config.shares[1].remark, "Second floor laser printer");
  EXPECT_EQ(config.shares[1].type, share_type::kPrintQueue);
  // No "max connections" in [laser], so the default -1 stays.
  EXPECT_EQ(config.shares[1].maxUses, -1);

  EXPECT_FALSE(ReadSambaConfig("/nonexistent/smb.conf").present);
}

class LocalFacts : public ::testing::Test {
 protected:
  // The smb.conf path is passed on even when no such file was written, which is how a machine
  // without Samba looks to the browser. The temporary streams close at the end of their
  // statements, so both files are complete before the paths are returned.
  LocalSources sources(bool withSamba) {
    std::ofstream(dir_ / "os-release")
        << "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n";
    if (withSamba) std::ofstream(dir_ / "smb.conf") << kSmbConf;
    return LocalSources{dir_ / "smb.conf", dir_ / "os-release"};
  }
  cvd::testing::TempDir dir_;
};

TEST_F(LocalFacts, ThisComputerReportsItselfAsSambaWould) {
  LocalBrowser browser(sources(true));
  EXPECT_EQ(browser.localComputerName(), HostComputerName());
  for (const char* asked : {"", "127.0.0.1", "127.0.1.1"}) {
    ServerInfo server;
    ASSERT_EQ(browser.serverInfo(asked, server), kSuccess) << asked;
    EXPECT_EQ(server.name, HostComputerName());
    EXPECT_EQ(server.platformId, kPlatformNt);
    EXPECT_EQ(server.versionMajor, 4u);
    EXPECT_EQ(server.versionMinor, 9u);
    // kServer is there because an smb.conf was found; the test without Samba expects the same bits
    // minus that one.
    EXPECT_EQ(server.type,
              server_type::kWorkstation | server_type::kServerUnix | server_type::kServer);
    EXPECT_EQ(server.comment, "Debian GNU/Linux 12 (bookworm)");
  }
  ServerInfo byName;
  EXPECT_EQ(browser.serverInfo("\\\\" + HostComputerName(), byName), kSuccess);

  WorkstationInfo station;
  ASSERT_EQ(browser.workstationInfo("", station), kSuccess);
  EXPECT_EQ(station.computerName, HostComputerName());
  // The file says "office"; the browser reports the workgroup in upper case.
  EXPECT_EQ(station.domain, "OFFICE");

  std::vector<DomainInfo> domains;
  ASSERT_EQ(browser.domains(domains), kSuccess);
  ASSERT_EQ(domains.size(), 1u);
  EXPECT_EQ(domains[0].name, "OFFICE");
  EXPECT_EQ(domains[0].computers, std::vector<std::string>{HostComputerName()});

  std::vector<ShareInfo> shares;
  ASSERT_EQ(browser.shares("", shares), kSuccess);
  EXPECT_EQ(shares.size(), 2u);
}

TEST_F(LocalFacts, WithoutSambaItIsAWorkstationOfWorkgroup) {
  LocalBrowser browser(sources(false));
  ServerInfo server;
  ASSERT_EQ(browser.serverInfo("", server), kSuccess);
  EXPECT_EQ(server.type, server_type::kWorkstation | server_type::kServerUnix);
  // Domains match whatever their case. A known domain with no computer under the mask is a success
  // with an empty list, while an unknown domain is an error.
  struct Case {
    const char* domain;
    std::uint32_t mask;
    long result;
    std::size_t count;
  } cases[] = {{"WORKGROUP", server_type::kAll, kSuccess, 1},
               {"workgroup", server_type::kServer, kSuccess, 0},
               {"OFFICE", server_type::kAll, kErrorNoBrowserServers, 0}};
  for (const auto& c : cases) {
    std::vector<ServerInfo> servers;
    EXPECT_EQ(browser.servers(c.domain, c.mask, servers), c.result) << c.domain;
    EXPECT_EQ(servers.size(), c.count) << c.domain;
  }
  std::vector<ShareInfo> shares;
  ASSERT_EQ(browser.shares("", shares), kSuccess);
  EXPECT_TRUE(shares.empty());
}

TEST_F(LocalFacts, OtherComputersAreUnknownAndThisOneHasItsInterfaceAddresses) {
  LocalBrowser browser(sources(false));
  ServerInfo server;
  EXPECT_EQ(browser.serverInfo("192.0.2.10", server), kErrorBadNetPath);
  WorkstationInfo station;
  EXPECT_EQ(browser.workstationInfo("OTHER", station), kErrorBadNetPath);
  std::string version;
  EXPECT_EQ(browser.versionText("", version), kErrorNotSupported);

  std::vector<in_addr> addresses;
  ASSERT_EQ(browser.addressesOf(HostComputerName(), addresses), kSuccess);
  ASSERT_FALSE(addresses.empty());
  ServerInfo again;
  // An address found for the host's own name must be recognised as this computer again.
  EXPECT_EQ(browser.serverInfo(DottedText(addresses.front()), again), kSuccess);
  ASSERT_EQ(browser.addressesOf("localhost", addresses), kSuccess);  // the resolver's hosts file
  EXPECT_EQ(DottedText(addresses.front()), "127.0.0.1");
}

// Covers a missing octet, a trailing dot or blank, a sign, letters, and 256 as the first value out
// of range. "0004" is refused for its length, though its value would fit.
TEST(Names, DottedAddressesHaveExactlyFourOctets) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"192.0.2.1", true},   {"0.0.0.0", true},     {"255.255.255.255", true},
               {"192.0.2", false},    {"192.0.2.1.", false}, {"192.0.2.256", false},
               {"192.0.2.-1", false}, {"1.2.3.0004", false}, {"", false},
               {"a.b.c.d", false},    {"192.0.2.1 ", false}};
  for (const auto& c : cases) EXPECT_EQ(ParseDotted(c.text).has_value(), c.valid) << c.text;
}

}  // namespace
}  // namespace cvd::netbrowse
