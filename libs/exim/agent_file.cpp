/*
 * Keeps Yqw.ini up to date below a folder looked up in the registry. Both addItem and
 * copyToAgentFolder ask folder() first and return without a trace when it yields nothing. An
 * existing file is rewritten through a temporary file beside it, so a failed write leaves the old
 * contents in place.
 */
#include "libs/exim/agent_file.h"

#include <fstream>
#include <system_error>

#include "libs/exim/key_match.h"

namespace cvd::exim {

namespace {

constexpr const char* kProductKey = "SOFTWARE\\Halcyra\\YQWindows";
constexpr const char* kRootValue = "LocalRootDir";
constexpr std::size_t kMaxRootBytes = 511;
constexpr const char* kIniName = "Yqw.ini";
constexpr const char* kTempName = "Yqw.tmp";
constexpr const char* kAgentFolder = "Agent";
constexpr const char* kAgentEnd = "[End]";

namespace fs = std::filesystem;

}  // namespace

std::optional<fs::path> AgentFile::folder() const {
  reg::Key key;
  if (registry_.openKey(reg::Hive::LocalMachine, kProductKey, reg::access::kRead, key) !=
      win32::kErrorSuccess)
    return std::nullopt;
  reg::Value value;
  if (key.query(kRootValue, value, kMaxRootBytes) != win32::kErrorSuccess) return std::nullopt;
  std::optional<std::string> text = value.text();
  // Only an absolute folder: a relative one would depend on where the caller happens to run.
  if (!text || text->empty() || !fs::path(*text).is_absolute()) return std::nullopt;
  return fs::path(*text);
}

void AgentFile::addItem(AgentItemKind kind, const std::string& path) const {
  std::optional<fs::path> root = folder();
  if (!root) return;
  const char* header = kind == AgentItemKind::File ? "[CatFileItems]" : "[CatRegItems]";
  const char* entry = kind == AgentItemKind::File ? "file_system_path" : "registry_path";
  fs::path ini = *root / kIniName;
  fs::path temp = *root / kTempName;
  std::error_code ignored;

  std::ifstream in(ini, std::ios::binary);
  // No file to read yet: the new one holds just this section and its entry.
  if (!in || fs::is_directory(ini, ignored)) {
    std::ofstream out(ini, std::ios::binary | std::ios::trunc);
    out << header << "\n" << entry << " = " << path << "\n" << kAgentEnd << "\n";
    return;
  }

  bool found = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    std::string line;
    while (std::getline(in, line)) {
      bool ended = !in.eof();  // the line had its line break
      out << line;
      if (ended) out << '\n';
      if (!MatchesKey(line, header)) continue;
      // A header on an unterminated last line needs its break first, or the entry would run on in
      // the same line.
      if (!ended) out << '\n';
      out << entry << " = " << path << "\n";
      found = true;
    }
    out.close();
    // Checked after close, which flushes: a copy cut short must not replace the ini.
    if (!out) {
      fs::remove(temp, ignored);
      return;
    }
  }
  // Closed before the rename, since Windows can refuse to replace a file that is still open.
  in.close();
  fs::rename(temp, ini, ignored);
  if (ignored) {
    fs::remove(temp, ignored);
    return;
  }
  if (fs::file_size(ini, ignored) == 0) fs::remove(ini, ignored);
  if (found) return;
  std::ofstream out(ini, std::ios::binary | std::ios::app);
  // The leading breaks end a last line that had none and leave an empty line before the new
  // section.
  out << "\n\n" << header << "\n" << entry << " = " << path << "\n" << kAgentEnd;
}

void AgentFile::copyToAgentFolder() const {
  std::optional<fs::path> root = folder();
  if (!root) return;
  std::error_code ignored;
  fs::copy_file(*root / kIniName, *root / kAgentFolder / kIniName,
                fs::copy_options::overwrite_existing, ignored);
}

}  // namespace cvd::exim
