// mosy MIBFILE: compiles one MIB module into the definitions file "mymibs.def" of the current
// folder and appends its messages to "mymibs.err" there.
//
// Imported modules are found in the MIB file's folder, then in the IETF base module folder,
// then in the folders of CVD_MIBDIRS (separated by ':'). The base module folder is
// CVD_IETF_MIB_DIR when set; else, for an installed mosy, the installation's
// share/halcyra/mibs (beside the bin folder that holds mosy); else, for a mosy run from its
// build, the link "ietf-mibs" beside it, which the build points at the modules it was given.
// No path of the build is written into the program: an installed mosy names only folders of
// its installation.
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
  auto self = cvd::process::OwnProgram();
  if (!self) return {};
  std::error_code error;
  for (const auto& folder : {self->parent_path().parent_path() / "share" / "halcyra" / "mibs",
                             self->parent_path() / "ietf-mibs"})
    if (std::filesystem::is_directory(folder, error)) return folder.string();
  return {};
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
