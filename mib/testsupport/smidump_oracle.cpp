/*
 * Runs smidump on a module and reads its XML output line by line with plain text searches, which
 * relies on each element of interest starting on a line of its own. Two names carry the state
 * between lines, the open leaf and the open notification: an opening tag sets one, the lines after
 * it fill that entry, and the closing tag clears it. The statuses are then adjusted from the
 * module's own source.
 */
#include "mib/testsupport/smidump_oracle.h"

#include <filesystem>
#include <sstream>

#include "mib/mosy/import_scan.h"
#include "testsupport/run_program.h"

namespace cvd::mib::testing {
namespace {

// The text between `open` and the next `close` in the line; empty when it is not there.
std::string Between(const std::string& line, const std::string& open, char close) {
  std::size_t start = line.find(open);
  if (start == std::string::npos) return "";
  start += open.size();
  std::size_t end = line.find(close, start);
  return end == std::string::npos ? "" : line.substr(start, end - start);
}

// The space put before the name keeps it from matching the end of a longer attribute name. A
// missing attribute gives an empty string.
std::string Attribute(const std::string& line, const std::string& name) {
  return Between(line, " " + name + "=\"", '"');
}

// libsmi (and so smidump) reads an SMIv1 "deprecated" as obsolete, while the store keeps the
// word the module declares: the oracle takes the declared word for such objects.
void KeepDeclaredDeprecated(const std::string& mibFile, OracleModule& module) {
  const cvd::mosy::DeclaredClauses clauses(cvd::mosy::ReadSource(mibFile));
  for (auto& [name, leaf] : module.leaves) {
    // Both words are checked, so an object that the module itself declares obsolete stays
    // obsolete.
    if (leaf.status == "obsolete" && clauses.find(name, "STATUS") == "deprecated") {
      leaf.status = "deprecated";
    }
  }
}

}  // namespace

bool SmidumpAvailable() {
  // CMake's find_program leaves a value ending in NOTFOUND when it finds nothing.
  std::string program = SMIDUMP_PROGRAM;
  return program.find("NOTFOUND") == std::string::npos && std::filesystem::exists(program);
}

bool RunSmidump(const std::string& smidump, const std::string& mibFile, const std::string& path,
                OracleModule& module) {
  auto result =
      cvd::testing::RunProgram(smidump, {"-k", "-f", "xml", mibFile}, {{"SMIPATH", path}});
  // Success is judged by the output, not by the exit code; without an "<smi" tag `module` is left
  // as it was.
  if (result.out.find("<smi") == std::string::npos) return false;
  std::istringstream in(result.out);
  std::string leaf, notification;
  for (std::string line; std::getline(in, line);) {
    if (line.find("<scalar ") != std::string::npos || line.find("<column ") != std::string::npos) {
      leaf = Attribute(line, "name");
      // Assigning a whole new leaf empties its access and named numbers, which later lines fill
      // in.
      module.leaves[leaf] = {Attribute(line, "oid"), "", Attribute(line, "status"), {}};
    } else if (line.find("</scalar>") != std::string::npos ||
               line.find("</column>") != std::string::npos) {
      // With no leaf open, a named number or access further on, such as one in a type definition,
      // is not added to the last object.
      leaf.clear();
    } else if (!leaf.empty() && line.find("<namednumber ") != std::string::npos) {
      module.leaves[leaf].namedNumbers.emplace_back(Attribute(line, "name"),
                                                    Attribute(line, "number"));
    } else if (!leaf.empty() && line.find("<access>") != std::string::npos) {
      module.leaves[leaf].access = Between(line, "<access>", '<');
    } else if (line.find("<notification ") != std::string::npos) {
      notification = Attribute(line, "name");
      module.notifications[notification].oid = Attribute(line, "oid");
    } else if (line.find("</notification>") != std::string::npos) {
      notification.clear();
    } else if (!notification.empty() && line.find("<object ") != std::string::npos) {
      // The objects keep the order in which smidump lists them.
      module.notifications[notification].objects.push_back(Attribute(line, "name"));
    }
  }
  // Runs after the loop because it goes through the finished leaves and their statuses.
  KeepDeclaredDeprecated(mibFile, module);
  return true;
}

}  // namespace cvd::mib::testing
