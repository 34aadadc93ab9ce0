// The IETF base modules compiled into one store file (mymibs.bin), for tests that run the
// receiver with named traps. The test target links cvd_mib_testsupport and oidforge, and
// defines MOSY_PROGRAM.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "mib/oidforge/compile_exports.h"
#include "mib/oidforge/store_exports.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace cvd::mib::testing {

inline const std::vector<std::string> kBaseModules = {
    "SNMPv2-SMI", "SNMPv2-TC", "SNMPv2-CONF", "SNMPv2-MIB",     "RFC1155-SMI",
    "RFC-1212",   "RFC-1215",  "RFC1213-MIB", "IANAifType-MIB", "IF-MIB"};

// The store file, compiled once per process; an empty path when the base modules are missing
// or do not compile.
inline const std::filesystem::path& BaseStoreFile() {
  struct BaseStore {
    BaseStore() {
      if (!std::filesystem::exists(std::filesystem::path(IETF_MIB_DIR) / "IF-MIB.mib")) return;
      _MIB_LIST* store = nullptr;
      bool compiled = true;
      for (const std::string& module : kBaseModules) {
        std::string mib = (std::filesystem::path(IETF_MIB_DIR) / (module + ".mib")).string();
        auto mosy = cvd::testing::RunProgram(
            "/bin/sh",
            {"-c", "cd \"$1\" && exec \"$2\" \"$3\"", "sh", dir.path().string(), MOSY_PROGRAM, mib},
            {{"CVD_IETF_MIB_DIR", IETF_MIB_DIR}, {"CVD_MIBDIRS", ""}});
        compiled =
            mosy.exitCode == 0 && MpCompileFile((dir / "mymibs.def").c_str(), &store) == MP_SUCCESS;
        if (!compiled) break;
      }
      if (compiled && MpSaveMibs((dir / "mymibs.bin").c_str(), store) == MP_SUCCESS)
        file = dir / "mymibs.bin";
      if (store != nullptr) MpReleaseMasterMib(store);
    }
    cvd::testing::TempDir dir;
    std::filesystem::path file;
  };
  static BaseStore store;
  return store.file;
}

}  // namespace cvd::mib::testing
