// A radio for tests: net-snmp's snmpd on UDP port 161 (the port every radio request goes to)
// with the system group configured and the radio's own objects answered by radio_agent.py
// from a file, which also logs every SET. Tests run it inside a private network namespace.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "snmp/tests/snmpd_agent.h"
#include "testsupport/netns.h"
#include "testsupport/temp_dir.h"

namespace cvd::radio::testing {

inline constexpr const char* kEnterprise = "1.3.6.1.4.1.52173";

class RadioAgent {
 public:
  // objects: lines "OID TYPE VALUE" (see radio_agent.py). script: the agent's script, by
  // default the tree's.
  RadioAgent(const std::string& objects, const std::string& address = "127.0.0.1",
             const std::string& clients = "127.0.0.1",
             const std::filesystem::path& script = RADIO_AGENT_SCRIPT) {
    // snmpd splits pass_persist's command at every space, quotes or not: the case's own folder
    // is in /tmp, whose path holds none whatever TMPDIR's does, and the script is named through
    // a link there, as the checkout's path may hold some.
    {
      cvd::testing::ScopedEnv tmpdir("TMPDIR", P_tmpdir);
      dir_ = std::make_unique<cvd::testing::TempDir>();
    }
    std::ofstream(objectsPath()) << objects;
    std::ofstream(logPath()) << "";
    std::filesystem::create_symlink(script, *dir_ / "radio_agent.py");
    std::string config =
        "sysDescr Test radio\nsysContact ops@example.org\nsysLocation Mast 4\n"
        "sysObjectID .1.3.6.1.4.1.52173.1\n"
        "pass_persist ." +
        std::string(kEnterprise) + " /usr/bin/python3 " + (*dir_ / "radio_agent.py").string() +
        " " + objectsPath().string() + " " + logPath().string() + "\n";
    snmpd_ = std::make_unique<snmp::testing::Snmpd>(
        dir_->path(), config, snmp::testing::SnmpdEndpoint{address, 161, clients});
    WaitForRadioObjects(address);
  }

  void SetObjects(const std::string& objects) { std::ofstream(objectsPath()) << objects; }
  // The objects as they stand now (a SET of a "clears" object removes some).
  std::string Objects() const {
    std::ifstream in(objectsPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The SETs the radio received, one "OID TYPE VALUE" line each.
  std::vector<std::string> SetLog() const {
    std::ifstream in(logPath());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  void Pause() { snmpd_->Pause(); }
  void Resume() { snmpd_->Resume(); }

 private:
  // snmpd starts the objects' script on the first request for them; that start must not
  // eat the short time-outs of the tests. Asks (GetNext under the prefix) until it answers.
  static void WaitForRadioObjects(const std::string& address) {
    snmp::SnmpSession session;
    session.OpenSessionPort(0, 500, 1);
    session.StartReceiveThread();
    snmp::SnmpIpAddress agent;
    snmp::ParseIpv4Text(address, agent);
    for (int attempt = 0; attempt < 20; ++attempt) {
      snmp::SnmpPdu request;
      request.version = snmp::kSnmpVersion2c;
      request.community = "public";
      request.pduType = snmp::kPduGetNextRequest;
      snmp::SnmpVarbind next;
      next.SetOid(kEnterprise);
      next.SetSyntax(snmp::kSyntaxNull);
      request.AddVarbind(next);
      if (session.SendRequest(request, agent, 161)) return;
    }
    throw std::runtime_error("the radio's objects do not answer");
  }

  std::filesystem::path objectsPath() const { return dir_->path() / "objects.txt"; }
  std::filesystem::path logPath() const { return dir_->path() / "sets.log"; }

  std::unique_ptr<cvd::testing::TempDir> dir_;
  std::unique_ptr<snmp::testing::Snmpd> snmpd_;
};

// Every networked radio test: root for a namespace of its own (the ports are fixed).
inline std::string EnterTestNetwork() {
  if (geteuid() != 0) return "a private network namespace needs root";
  return cvd::testing::EnterPrivateNetworkNamespace();
}

}  // namespace cvd::radio::testing
