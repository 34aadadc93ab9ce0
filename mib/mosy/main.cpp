// mosy MIBFILE: compiles one MIB module into the definitions file "mymibs.def" of the current
// folder and appends its messages to "mymibs.err" there.
//
// Imported modules are found in the MIB file's folder, then in the IETF base module folder,
// then in the folders of CVD_MIBDIRS (separated by ':'). The base module folder is
// CVD_IETF_MIB_DIR when set; else, for an installed mosy, the installation's
// share/halcyra/mibs (beside the bin folder that holds mosy); else the folder set at build
// time, for a mosy run from its build.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "mib/mosy/mosy_run.h"
#include "platform/process/program_path.h"

namespace {

std::string Environment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

std::string BaseFolder() {
  if (const char* configured = std::getenv("CVD_IETF_MIB_DIR")) return configured;
  if (auto self = cvd::process::OwnProgram()) {
    auto installed = self->parent_path().parent_path() / "share" / "halcyra" / "mibs";
    std::error_code error;
    if (std::filesystem::is_directory(installed, error)) return installed.string();
  }
  return MOSY_DEFAULT_BASE_DIR;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: mosy MIBFILE\n");
    return 2;
  }
  std::string mibFile = argv[1];
  auto path = cvd::mosy::SearchPath(mibFile, BaseFolder(), Environment("CVD_MIBDIRS", ""));
  return cvd::mosy::RunMosy(mibFile, path);
}
