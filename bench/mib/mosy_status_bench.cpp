// mosy on generated modules of 1,000 to 8,000 objects whose every object needs a word that
// libsmi does not keep as written, against the same module without that need, and against
// smidump reading the same file, in the same run:
//   - an SMIv1 module whose objects are all STATUS deprecated (libsmi reads them as obsolete;
//     mosy keeps the declared word) against the same module with STATUS mandatory;
//   - an SMIv2 module whose objects use the SMIv1 type Counter (libsmi resolves it to nothing;
//     mosy keeps the word as written) against the same module with Counter32.
// Printed per size: the CPU seconds of each run (the process and its children, best of the
// rounds), the ratio of the two mosy runs (goal: at most 1.5 at 8,000 objects, and about the
// same at every size, so that the words cost mosy time in proportion to the module; libsmi's
// own time, the plain module's, grows faster than the module) and mosy's time against
// smidump's. Below a tenth of a second the ratios are mostly noise.
//
//   mosy_status_bench MOSY [ROUNDS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/machine_load.h"
#include "testsupport/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kSizes[] = {1000, 2000, 4000, 8000};
constexpr int kObjectsPerGroup = 100;  // as vendor modules group their objects
constexpr double kGoal = 1.5;

double ChildSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of one run of `argv` in `folder` (its output thrown away); exits the bench when
// the program fails.
double RunSeconds(const std::vector<std::string>& argv, const fs::path& folder,
                  const std::vector<std::string>& extraEnv) {
  std::vector<std::string> envText(extraEnv);
  for (char** e = environ; *e; ++e) envText.emplace_back(*e);
  std::vector<char*> args, envp;
  std::vector<std::string> argText(argv);
  for (auto& a : argText) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  double before = ChildSeconds();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argText[0].c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s %s failed\n", argText[0].c_str(), argText.back().c_str());
    std::exit(1);
  }
  return ChildSeconds() - before;
}

// A module of `objects` scalars in groups of a hundred below `prefix`: `header` holds the
// imports and defines `prefix`; `clauses` are each object's SYNTAX, access and STATUS lines.
void WriteModule(const fs::path& file, const char* header, const std::string& prefix, int objects,
                 const std::string& clauses) {
  std::ofstream out(file);
  out << header;
  for (int i = 0; i < objects; ++i) {
    int group = i / kObjectsPerGroup + 1;
    if (i % kObjectsPerGroup == 0)
      out << prefix << "Group" << group << " OBJECT IDENTIFIER ::= { " << prefix << " " << group
          << " }\n";
    out << "\n"
        << prefix << "Object" << i << " OBJECT-TYPE\n"
        << clauses << "    DESCRIPTION \"Object " << i << " of the generated module.\"\n"
        << "    ::= { " << prefix << "Group" << group << " " << (i % kObjectsPerGroup + 1)
        << " }\n";
  }
  out << "\nEND\n";
}

// An SMIv1 module of INTEGER scalars with the status word `status`.
void WriteSmiV1(const fs::path& file, int objects, const char* status) {
  WriteModule(file,
              "GEN-STATUS-MIB DEFINITIONS ::= BEGIN\n"
              "IMPORTS enterprises FROM RFC1155-SMI\n"
              "        OBJECT-TYPE FROM RFC-1212;\n\n"
              "genStatus OBJECT IDENTIFIER ::= { enterprises 32473 97 }\n",
              "genStatus", objects,
              std::string("    SYNTAX INTEGER\n    ACCESS read-only\n    STATUS ") + status + "\n");
}

// An SMIv2 module of scalars of the type `type`.
void WriteSmiV2(const fs::path& file, int objects, const char* type) {
  WriteModule(
      file,
      "GEN-COUNTER-MIB DEFINITIONS ::= BEGIN\n"
      "IMPORTS MODULE-IDENTITY, OBJECT-TYPE, Counter32, enterprises FROM SNMPv2-SMI;\n\n"
      "genCounter MODULE-IDENTITY\n    LAST-UPDATED \"202601010000Z\"\n"
      "    ORGANIZATION \"Bench\"\n    CONTACT-INFO \"Bench\"\n"
      "    DESCRIPTION \"A generated module.\"\n    ::= { enterprises 32473 96 }\n",
      "genCounter", objects,
      std::string("    SYNTAX ") + type + "\n    MAX-ACCESS read-only\n    STATUS current\n");
}

struct Case {
  const char* title;
  const char* plainWord;
  const char* costlyWord;
  void (*write)(const fs::path&, int, const char*);
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mosy_status_bench MOSY [ROUNDS]\n");
    return 2;
  }
  const std::string mosy = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const bool smidump = fs::exists(SMIDUMP_PROGRAM);
  const std::vector<std::string> env = {std::string("CVD_IETF_MIB_DIR=") + CVD_IETF_MIB_DIR,
                                        "CVD_MIBDIRS=", std::string("SMIPATH=") + CVD_IETF_MIB_DIR};
  cvd::testing::TempDir dir;
  const Case cases[] = {
      {"SMIv1 objects, STATUS mandatory against deprecated", "mandatory", "deprecated", WriteSmiV1},
      {"SMIv2 objects, SYNTAX Counter32 against the SMIv1 Counter", "Counter32", "Counter",
       WriteSmiV2},
  };
  for (const Case& c : cases) {
    double worst = 0, largest = 0;
    std::printf("%s (best of %d, CPU seconds; %s)\n", c.title, rounds,
                cvd::bench::MachineLoad().c_str());
    std::printf("%8s %10s %10s %7s %12s %10s %10s\n", "objects", c.plainWord, c.costlyWord, "ratio",
                "us/object", "smidump", "vs smidump");
    for (int objects : kSizes) {
      const fs::path plain = dir / "plain.mib";
      const fs::path costly = dir / "costly.mib";
      c.write(plain, objects, c.plainWord);
      c.write(costly, objects, c.costlyWord);
      double plainBest = 1e9, costlyBest = 1e9, peerBest = 1e9;
      for (int round = 0; round < rounds; ++round) {
        plainBest = std::min(plainBest, RunSeconds({mosy, plain.string()}, dir.path(), env));
        costlyBest = std::min(costlyBest, RunSeconds({mosy, costly.string()}, dir.path(), env));
        if (smidump) {
          peerBest = std::min(
              peerBest,
              RunSeconds({SMIDUMP_PROGRAM, "-k", "-f", "xml", costly.string()}, dir.path(), env));
        }
      }
      const double ratio = costlyBest / plainBest;
      worst = std::max(worst, ratio);
      largest = ratio;
      std::printf("%8d %10.3f %10.3f %7.2f %12.1f", objects, plainBest, costlyBest, ratio,
                  costlyBest * 1e6 / objects);
      if (smidump)
        std::printf(" %10.3f %10.2f\n", peerBest, costlyBest / peerBest);
      else
        std::printf(" %10s %10s\n", "-", "-");
    }
    std::printf("%s/%s at %d objects: %.2f (goal at most %.1f); worst at any size: %.2f\n\n",
                c.costlyWord, c.plainWord, kSizes[std::size(kSizes) - 1], largest, kGoal, worst);
  }
  return 0;
}
