/*
 * Calls functions of two shared libraries by name at run time and turns their integer answers into
 * a bool. Each bridge function holds its library in a local object, looks up one function and
 * calls it while that object is alive; the destructor then closes the library on every way out. A
 * library or function that cannot be found ends in false.
 */
#include "libs/insthooks/bridges.h"

#include <dlfcn.h>

#include <filesystem>
#include <vector>

#include "libs/exim/exim_request.h"

namespace cvd::insthooks {

namespace {

// A library opened for one call, closed when the object goes.
class CallLibrary {
 public:
  // dladdr tells which file a function of this code was loaded from, and that file's folder is
  // tried first. The plain name, which has no slash, then makes dlopen search the loader's own
  // path.
  explicit CallLibrary(const char* fileName) {
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&ParentDirectory), &self) != 0 &&
        self.dli_fname != nullptr) {
      auto beside = std::filesystem::path(self.dli_fname).parent_path() / fileName;
      handle_ = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (handle_ == nullptr) handle_ = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  }
  ~CallLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  // A copy would close the same handle a second time.
  CallLibrary(const CallLibrary&) = delete;
  CallLibrary& operator=(const CallLibrary&) = delete;

  template <typename Function>
  Function* find(const char* name) const {
    // On Linux dlsym takes a null handle as RTLD_DEFAULT and would search the libraries already
    // loaded, so a failed open has to stop here. A pointer that is found is valid only while this
    // object lives.
    if (handle_ == nullptr) return nullptr;
    return reinterpret_cast<Function*>(dlsym(handle_, name));
  }

 private:
  void* handle_ = nullptr;
};

using GetDefaultMailSettingsFunction = int(char*, char*);
using ImportFunction = int(ExImRequest*);

constexpr int kMailSettingsFound = 42;
constexpr int kImportDone = 0;
constexpr int kImportCategoryExisted = 6;
constexpr std::size_t kRequestTextBytes = 512;
constexpr std::size_t kParentDirectoryMax = 1027;

}  // namespace

bool DefaultMailSettings(char* emailAddressOut, char* smtpServerOut) {
  CallLibrary mail(kMailLibraryFile);
  auto* get = mail.find<GetDefaultMailSettingsFunction>("fnGetDefaultMailSettings");
  if (get == nullptr) return false;
  return get(emailAddressOut, smtpServerOut) == kMailSettingsFound;
}

bool ImportDefaultCategories(std::string_view folder) {
  std::string path = (std::filesystem::path(folder) / kDefaultCategoryFile).string();
  // The path needs room for its terminating zero: at most 511 bytes fit into the 512. The empty
  // folder is refused because the joined path would be the bare file name, looked up in the
  // working directory.
  if (folder.empty() || path.size() >= kRequestTextBytes) return false;
  CallLibrary exim(kExImLibraryFile);
  auto* import = exim.find<ImportFunction>("cvdExImImport");
  if (import == nullptr) return false;
  std::vector<char> name(kRequestTextBytes), file(kRequestTextBytes), message(kRequestTextBytes);
  // copy adds no terminating zero; the zero-filled buffer supplies it.
  path.copy(file.data(), path.size());
  ExImRequest request{name.data(), file.data(), message.data()};
  int result = import(&request);
  return result == kImportDone || result == kImportCategoryExisted;
}

std::string ParentDirectory(std::string_view path) {
  // The cut comes before the search, so in a longer path the last slash within the first 1027
  // bytes decides. "/opt/kx/bin" gives "/opt/kx", and "/kx" gives an empty string.
  std::string_view cut = path.substr(0, std::min(path.size(), kParentDirectoryMax));
  auto slash = cut.rfind('/');
  if (slash != std::string_view::npos) cut = cut.substr(0, slash);
  return std::string(cut);
}

}  // namespace cvd::insthooks
