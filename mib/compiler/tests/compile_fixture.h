// Compiling hand-written definitions files into a store, with the log they leave.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "mib/compiler/definitions_compiler.h"
#include "mib/store/mib_records.h"
#include "testsupport/temp_dir.h"

namespace cvd::mib::testing {

// The registration nodes, two textual conventions and a trap of a first module, as mosy writes
// them.
inline constexpr char kBaseDefinitions[] = R"(%mib BASE-MIB
%textconv DisplayString OctetString
%textconv TruthValue INTEGER
%es TruthValue true 1
%es TruthValue false 2
%node iso 1
%node org 1.3
%node dod 1.3.6
%node internet 1.3.6.1
%node mgmt 1.3.6.1.2
%node mib-2 1.3.6.1.2.1
%node system 1.3.6.1.2.1.1
%leaf sysDescr 1.3.6.1.2.1.1.1 OctetString read-only current --The system's description.
%node private 1.3.6.1.4
%node enterprises 1.3.6.1.4.1
%node snmpV2 1.3.6.1.6
%node snmpModules 1.3.6.1.6.3
%node snmpMIB 1.3.6.1.6.3.1
%node snmpMIBObjects 1.3.6.1.6.3.1.1
%node snmpTraps 1.3.6.1.6.3.1.1.5
%trap coldStart 1.3.6.1.6.3.1.1.5 1 --Starting again.
%trvar coldStart 1.3.6.1.6.3.1.1.5 sysDescr
)";

class CompileTest : public ::testing::Test {
 protected:
  // Writes the text as the definitions file and compiles it into the store.
  MP_STATUS Compile(const std::string& text);
  // The log, emptied after each read.
  std::string TakeLog();
  MibNode* Node(const std::string& oid);
  const _MIB_TRAP* Trap(const std::string& name) const;

  cvd::testing::TempDir dir_;
  _MIB_LIST store_;
};

}  // namespace cvd::mib::testing
