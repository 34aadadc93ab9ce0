// Compiles the base modules' store once for a test run (the ctest fixture base_store): writes
// it to the path given, or removes what is there when the modules are missing, so that the
// cases then compile their own and skip as they do without the modules.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "mib/testsupport/base_store.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: base_store_setup STORE-FILE\n");
    return 2;
  }
  const std::filesystem::path target = argv[1];
  std::error_code error;
  std::filesystem::remove(target, error);
  std::filesystem::create_directories(target.parent_path(), error);
  cvd::testing::TempDir work;
  const std::filesystem::path made = cvd::mib::testing::CompileBaseStore(work.path());
  if (made.empty()) {
    std::printf("base modules missing or not compiled: the cases compile their own\n");
    return 0;
  }
  // Renamed into place from beside it, so a reader never sees half a file.
  const std::filesystem::path partial = target.string() + ".partial";
  std::filesystem::copy_file(made, partial, std::filesystem::copy_options::overwrite_existing,
                             error);
  if (!error) std::filesystem::rename(partial, target, error);
  if (error) {
    std::fprintf(stderr, "cannot write %s: %s\n", target.c_str(), error.message().c_str());
    return 1;
  }
  std::printf("%s\n", target.c_str());
  return 0;
}
