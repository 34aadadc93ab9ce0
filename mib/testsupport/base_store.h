// The IETF base modules compiled into one store file (mymibs.bin), for tests that run the
// receiver with named traps. The test target links cvd_mib_testsupport and oidforge, defines
// MOSY_PROGRAM and takes the fixture (cvd_add_gtest(... PROPERTIES ${CVD_BASE_STORE_FIXTURE})).
#pragma once

#include <cstdlib>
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

// Compiles the base modules into `folder`/mymibs.bin and returns that path; an empty path when
// the base modules are missing or do not compile. Needs MOSY_PROGRAM.
inline std::filesystem::path CompileBaseStore(const std::filesystem::path& folder) {
  if (!std::filesystem::exists(std::filesystem::path(IETF_MIB_DIR) / "IF-MIB.mib")) return {};
  _MIB_LIST* store = nullptr;
  bool compiled = true;
  for (const std::string& module : kBaseModules) {
    std::string mib = (std::filesystem::path(IETF_MIB_DIR) / (module + ".mib")).string();
    auto mosy = cvd::testing::RunProgram(
        "/bin/sh",
        {"-c", "cd \"$1\" && exec \"$2\" \"$3\"", "sh", folder.string(), MOSY_PROGRAM, mib},
        {{"CVD_IETF_MIB_DIR", IETF_MIB_DIR}, {"CVD_MIBDIRS", ""}});
    compiled =
        mosy.exitCode == 0 && MpCompileFile((folder / "mymibs.def").c_str(), &store) == MP_SUCCESS;
    if (!compiled) break;
  }
  std::filesystem::path file;
  if (compiled && MpSaveMibs((folder / "mymibs.bin").c_str(), store) == MP_SUCCESS)
    file = folder / "mymibs.bin";
  if (store != nullptr) MpReleaseMasterMib(store);
  return file;
}

// The environment variable that names a store compiled for the whole test run.
inline constexpr const char* kBaseStoreVariable = "CVD_TEST_BASE_STORE";

// The store file for a test. Under ctest the fixture base_store (mib/testsupport) compiles it
// once for the run, before the cases that need it, and names it in kBaseStoreVariable: each
// case would otherwise start mosy ten times. A test program started by hand compiles its own,
// once per process. An empty path when the base modules are missing or do not compile.
inline const std::filesystem::path& BaseStoreFile() {
  struct BaseStore {
    BaseStore() {
      const char* made = std::getenv(kBaseStoreVariable);
      if (made != nullptr && *made != '\0' && std::filesystem::exists(made))
        file = made;
      else
        file = CompileBaseStore(dir.path());
    }
    cvd::testing::TempDir dir;
    std::filesystem::path file;
  };
  static BaseStore store;
  return store.file;
}

}  // namespace cvd::mib::testing
