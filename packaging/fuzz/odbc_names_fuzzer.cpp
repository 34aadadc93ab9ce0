// Fuzz target of the reading of the data source cvddb from the odbc.ini files as unixODBC finds
// it for the install's check of the name (db::setup::FindDataSource): the input up to its first
// NUL is the user's odbc.ini, the rest the system's. Whatever they hold, the section found is
// the name in another case or none, and where the user's file holds one with a Database, it is
// the Database unixODBC itself reads for the name from both files.
#include <odbcinst.h>
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "db/setup/setup.h"
#include "testsupport/fuzz_input_file.h"

namespace {

const std::filesystem::path& UserFile() {
  static const std::filesystem::path file = [] {
    const auto& folder = cvd::testing::FuzzFolder();
    setenv("ODBCSYSINI", folder.c_str(), 1);
    setenv("ODBCINI", (folder / "user.ini").c_str(), 1);
    return folder / "user.ini";
  }();
  return file;
}

void Write(const std::filesystem::path& file, std::string_view text) {
  cvd::testing::WriteFuzzInput(file, reinterpret_cast<const std::uint8_t*>(text.data()),
                               text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  Write(UserFile(), input.substr(0, cut));
  Write(cvd::testing::FuzzFolder() / "odbc.ini",
        cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1));
  // unixODBC keeps what it read until something is written through it: a removal in a file
  // that is not there writes nothing.
  SQLWritePrivateProfileString("cvddb", nullptr, nullptr, "fuzz-none.ini");

  const auto found = cvd::db::setup::FindDataSource("cvddb");
  if (found.size() != 2) std::abort();
  for (const auto& source : found) {
    if (!source.section.empty() && strcasecmp(source.section.c_str(), "cvddb") != 0) std::abort();
    if (source.section.empty() && !source.database.empty()) std::abort();
  }
  if (!found.front().section.empty() && !found.front().database.empty()) {
    char both[4096] = {};
    SQLGetPrivateProfileString("cvddb", "Database", "", both, sizeof both, "odbc.ini");
    if (found.front().database != both) std::abort();
  }
  return 0;
}
