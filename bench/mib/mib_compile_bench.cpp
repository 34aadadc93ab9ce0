// Compile time of generated modules of 5,000 to 40,000 scalars into a store that already holds
// a large module: each module once with three enumerated values per scalar and once without,
// in the same run. Printed per size: both times, the time per scalar, and the ratio of the
// enumerated compile to the plain one (goal: at most 1.5, and the same at every size, so that
// the time grows linearly with the module).
//
//   mib_compile_bench [SCALARS plain|enums]
// With arguments it compiles the one module once, for a profiler (valgrind --tool=callgrind).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "bench/machine_load.h"
#include "mib/compiler/definitions_compiler.h"
#include "mib/store/store_file.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using cvd::mib::CompileDefinitionsFile;

constexpr int kLargeModuleScalars = 40000;
constexpr int kSizes[] = {5000, 10000, 20000, 40000};
constexpr int kScalarsPerGroup = 100;  // as vendor modules group their scalars
constexpr int kRounds = 7;             // the best round counts

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A module of `scalars` INTEGER scalars under enterprise arc `arc`, in groups, each scalar
// with the values up, down and testing when `enumerated`.
void WriteModule(const fs::path& file, const std::string& name, int arc, int scalars,
                 bool enumerated) {
  std::ofstream out(file);
  std::string prefix = "gen" + std::to_string(arc);
  std::string root = "1.3.6.1.4.1.32473." + std::to_string(arc);
  out << "%mib " << name << "\n%module " << prefix << "Mib " << root << "\n";
  for (int i = 0; i < scalars; ++i) {
    int group = i / kScalarsPerGroup + 1;
    if (i % kScalarsPerGroup == 0) {
      out << "%node " << prefix << "Group" << group << " " << root << "." << group << "\n";
    }
    std::string scalar = prefix + "Scalar" + std::to_string(i);
    out << "%leaf " << scalar << " " << root << "." << group << "." << (i % kScalarsPerGroup + 1)
        << " INTEGER read-only current --Scalar " << i << " of the generated module.\n";
    if (enumerated) {
      out << "%ev " << scalar << " up 1\n%ev " << scalar << " down 2\n%ev " << scalar
          << " testing 3\n";
    }
  }
}

// Seconds of one compile of `module` into a fresh copy of the store in `storeFile`.
double CompileSeconds(const fs::path& storeFile, const fs::path& module, const fs::path& log) {
  auto store = cvd::mib::LoadStoreFile(storeFile);
  double start = ThreadSeconds();
  MP_STATUS status = CompileDefinitionsFile(module, *store, log);
  double seconds = ThreadSeconds() - start;
  if (status != MP_SUCCESS) {
    std::fprintf(stderr, "compile of %s failed with %d\n", module.c_str(), status);
    std::exit(1);
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  cvd::testing::TempDir dir;
  fs::path log = dir / "mymibs.err";
  fs::path storeFile = dir / "mymibs.bin";
  {
    _MIB_LIST store;
    WriteModule(dir / "large.def", "GEN-LARGE-MIB", 1, kLargeModuleScalars, true);
    if (CompileDefinitionsFile(dir / "large.def", store, log) != MP_SUCCESS) return 1;
    cvd::mib::SaveStoreFile(storeFile, store);
  }
  if (argc == 3) {
    const int scalars = std::atoi(argv[1]);
    WriteModule(dir / "one.def", "GEN-MIB", 2, scalars, std::string(argv[2]) == "enums");
    std::printf("%d scalars, %s: %.3f s\n", scalars, argv[2],
                CompileSeconds(storeFile, dir / "one.def", log));
    return 0;
  }
  std::printf("store holds a module of %d enumerated scalars; %s\n", kLargeModuleScalars,
              cvd::bench::MachineLoad().c_str());
  std::printf("%8s %12s %12s %14s %14s %8s\n", "scalars", "plain s", "enums s", "plain us/obj",
              "enums us/obj", "ratio");
  double worst = 0;
  for (int scalars : kSizes) {
    fs::path plain = dir / "plain.def";
    fs::path enumerated = dir / "enumerated.def";
    WriteModule(plain, "GEN-MIB", 2, scalars, false);
    WriteModule(enumerated, "GEN-MIB", 2, scalars, true);
    double plainBest = 1e9, enumsBest = 1e9;
    for (int round = 0; round < kRounds; ++round) {
      plainBest = std::min(plainBest, CompileSeconds(storeFile, plain, log));
      enumsBest = std::min(enumsBest, CompileSeconds(storeFile, enumerated, log));
    }
    double ratio = enumsBest / plainBest;
    worst = std::max(worst, ratio);
    std::printf("%8d %12.3f %12.3f %14.2f %14.2f %8.2f\n", scalars, plainBest, enumsBest,
                plainBest * 1e6 / scalars, enumsBest * 1e6 / scalars, ratio);
    fs::remove(log);
  }
  std::printf(
      "worst ratio enumerated/plain: %.2f (goal at most 1.5: %s; where the time goes: "
      "docs/benchmarks.md); %s\n",
      worst, worst <= 1.5 ? "met" : "not met", cvd::bench::MachineLoad().c_str());
  return 0;
}
