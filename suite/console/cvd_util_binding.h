// The network-inventory library libcvdUtil.so as the console uses it: loaded by name and each
// function bound by name at its first call, so that the console starts without the library
// and says what is missing when a function is first needed. Truth values are read in their
// low 16 bits, as the library's callers always have.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "libs/inventory/cvd_util.h"

namespace cvd::suite {

// The library or one of its functions cannot be found; what() is the loader's own text.
class BindingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CvdUtil {
 public:
  // `library` is a file name the loader searches for, or a path.
  explicit CvdUtil(std::string library = "libcvdUtil.so") : library_(std::move(library)) {}
  ~CvdUtil();
  CvdUtil(const CvdUtil&) = delete;
  CvdUtil& operator=(const CvdUtil&) = delete;

  bool initDbConnection() { return call<int()>("cvdInitDbConnection"); }
  bool closeDbConnection() { return call<int()>("cvdCloseDbConnection"); }
  bool getNetAccessMode(unsigned char& mode) {
    return call<int(unsigned char*)>("cvdGetNetAccessMode", &mode);
  }
  bool setNetAccessMode(int mode) { return call<int(int)>("cvdSetNetAccessMode", mode); }
  bool networkEnum(CvdThread*& thread) { return call<int(CvdThread**)>("cvdNetworkEnum", &thread); }
  bool addDomain(int mask, CvdThread*& thread, const std::string& domain) {
    return call<int(int, CvdThread**, const char*)>("cvdAddDomain", mask, &thread, domain.c_str());
  }
  bool addSubnet(CvdThread*& thread, const std::string& subnet) {
    return call<int(CvdThread**, const char*)>("cvdAddSubnet", &thread, subnet.c_str());
  }
  bool enumTrustedDomains() { return call<int()>("cvdEnumTrustedDomains"); }
  bool getTrustedDomains(char* name, int& cursor) {
    return call<int(char*, int*)>("cvdGetTrustedDomains", name, &cursor);
  }
  bool findSystemAndReturnDetails(SystemDetails& details) {
    return call<int(SystemDetails*)>("cvdFindSystemAndReturnDetails", &details);
  }
  bool updateSystemDetailsInDB(SystemDetails& details) {
    return call<int(SystemDetails*)>("cvdUpdateSystemDetailsInDB", &details);
  }
  bool populateManualGroups() { return call<int()>("cvdPopulateManualGroups"); }

 private:
  // The function named `name`, loading the library first when needed.
  void* symbol(const char* name);

  template <class Signature, class... Args>
  bool call(const char* name, Args... args) {
    auto* function = reinterpret_cast<Signature*>(symbol(name));
    return (function(args...) & 0xFFFF) != 0;
  }

  std::string library_;
  std::mutex mutex_;
  void* handle_ = nullptr;
  std::map<std::string, void*> bound_;
};

}  // namespace cvd::suite
