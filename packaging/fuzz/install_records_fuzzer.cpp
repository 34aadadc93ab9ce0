// Fuzz target of the uninstall's readers of the install's records: the state folder's record
// (the present format and an earlier install's), the record of the folders the installs made,
// and the installation's settings. The input is read raw by each; then its NUL-separated parts
// are taken as entry names of a state folder, written into a record as the install writes them
// (scripts/install, state_line), and read back: whatever the names, the folder's mode is the
// one on the mode line, and the entries are the names, none more.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/uninstall/installed_files.h"
#include "packaging/uninstall/installed_settings.h"
#include "packaging/uninstall/suite_state.h"
#include "testsupport/fuzz_input_file.h"

namespace {

using cvd::packaging::InstalledFiles;

// As the install writes a path into the state folder's record.
std::string Escaped(std::string_view path) {
  std::string line;
  for (char c : path) {
    if (c == '\\')
      line += "\\\\";
    else if (c == '\n')
      line += "\\n";
    else
      line += c;
  }
  return line;
}

void ReadRaw(const std::string& text) {
  InstalledFiles state;
  cvd::packaging::ReadStateRecord(text, state);
  cvd::packaging::ReadFolderMode(text);
  InstalledFiles made;
  cvd::packaging::ReadMadeFolders(text, "/var/lib/cvd", "/opt/halcyra", made);
  const auto settings = cvd::testing::FuzzFolder() / cvd::packaging::kSettingsRecord;
  cvd::testing::WriteFuzzInput(settings, reinterpret_cast<const std::uint8_t*>(text.data()),
                               text.size());
  cvd::packaging::ReadSettings(settings);
}

void RoundTrip(const std::string& text) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\0', at);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(at, end - at);
    // A folder's line ends in "/", a file's name never does.
    if (!name.empty() && name.back() != '/') names.push_back("/st/" + name);
    at = end + 1;
  }
  std::string record = std::string(cvd::packaging::kStateFormat) + "\n/st/\nmode 750 0 27\n";
  for (const auto& name : names) record += Escaped(name) + "\n";

  const auto mode = cvd::packaging::ReadFolderMode(record);
  if (!mode || mode->mode != 0750 || mode->owner != 0 || mode->group != 27) __builtin_trap();
  InstalledFiles read;
  cvd::packaging::ReadStateRecord(record, read);
  if (read.folders.size() != 1 || read.folders.front() != "/st") __builtin_trap();
  if (read.files.size() != names.size()) __builtin_trap();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (read.files[i].string() != names[i]) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReadRaw(text);
  RoundTrip(text);
  return 0;
}
