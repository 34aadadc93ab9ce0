/*
 * Runs smidump on one MIB file and picks its XML output apart line by line, with text searches
 * instead of an XML parser. RunSmidump remembers the name of the leaf or notification whose
 * element is open, so that access and object lines further down reach the right entry of the
 * module's maps. Closing tags clear that name. An opening tag and the attributes read from it must
 * stand on one line.
 */
#include "smidump_oracle.h"

#include <regex>
#include <sstream>

#include "run_program.h"

namespace cvd::mosy::testing {
namespace {

// The blank before the name keeps "oid" from matching the end of a longer attribute name. A
// missing attribute and an empty one both give "".
std::string Attribute(const std::string& line, const std::string& name) {
  std::smatch m;
  std::regex pattern(" " + name + "=\"([^\"]*)\"");
  return std::regex_search(line, m, pattern) ? m[1].str() : "";
}

}  // namespace

bool RunSmidump(const std::string& smidump, const std::string& mibFile, const std::string& path,
                OracleModule& module) {
  auto result = cvd::testing::RunProgram(smidump, {"-k", "-f", "xml", mibFile}, {{"SMIPATH", path}});
  // The output decides, not the exit code; `module` is still untouched here.
  if (result.out.find("<smi") == std::string::npos) return false;
  std::istringstream in(result.out);
  std::string leaf, notification;
  static const std::regex accessPattern("<access>([^<]*)</access>");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (line.find("<scalar ") != std::string::npos || line.find("<column ") != std::string::npos) {
      leaf = Attribute(line, "name");
      module.leaves[leaf] = {Attribute(line, "oid"), "", Attribute(line, "status")};
    } else if (line.find("</scalar>") != std::string::npos || line.find("</column>") != std::string::npos) {
      leaf.clear();
    } else if (!leaf.empty() && std::regex_search(line, m, accessPattern)) {
      // Reached only while a scalar or column is open, so access lines of other elements are
      // skipped.
      module.leaves[leaf].access = m[1].str();
    } else if (line.find("<notification ") != std::string::npos) {
      notification = Attribute(line, "name");
      module.notifications[notification].oid = Attribute(line, "oid");
    } else if (line.find("</notification>") != std::string::npos) {
      notification.clear();
    } else if (!notification.empty() && line.find("<object ") != std::string::npos) {
      module.notifications[notification].objects.push_back(Attribute(line, "name"));
    }
  }
  return true;
}

}  // namespace cvd::mosy::testing
