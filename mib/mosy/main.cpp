// mosy MIBFILE: compiles one MIB module into the definitions file "mymibs.def" of the current
// folder and appends its messages to "mymibs.err" there.
//
// Imported modules are found in the MIB file's folder, then in the IETF base module folder
// (CVD_IETF_MIB_DIR, default set at build time), then in the folders of CVD_MIBDIRS
// (separated by ':').
#include <cstdio>
#include <cstdlib>

#include "mib/mosy/mosy_run.h"

namespace {

std::string Environment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: mosy MIBFILE\n");
    return 2;
  }
  std::string mibFile = argv[1];
  auto path = cvd::mosy::SearchPath(mibFile, Environment("CVD_IETF_MIB_DIR", MOSY_DEFAULT_BASE_DIR),
                                    Environment("CVD_MIBDIRS", ""));
  return cvd::mosy::RunMosy(mibFile, path);
}
