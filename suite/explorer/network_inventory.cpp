/*
 * Turns the C functions of the inventory library into the NetworkInventory interface. LoadCvdUtil
 * opens the library and hands the object out only after bind has found every function, so the
 * other methods call their pointers unchecked. Each method lends the library zeroed local buffers
 * and copies the text out as strings before they are reused or go out of scope.
 */
#include "suite/explorer/network_inventory.h"

#include <dlfcn.h>

#include "libs/inventory/cvd_util.h"
#include "platform/netbrowse/local_browser.h"
#include "platform/netbrowse/network_browser.h"
#include "platform/text/buffer_text.h"
#include "suite/common/program_library.h"

namespace cvd::explorer {
namespace {

class CvdUtilInventory : public NetworkInventory {
 public:
  // The library stays loaded for the life of the process: it keeps process-wide state (its
  // database connection, its registry and discovery threads) that unloading would pull
  // from under it.
  explicit CvdUtilInventory(void* handle) : handle_(handle) {}

  // Stops at the first function not found, leaving the remaining pointers null; an object whose
  // bind failed must not be used.
  bool bind() {
    return get(getCurrentDomainName_, "cvdGetCurrentDomainName") &&
           get(domainEnumSystems_, "cvdDomainEnumSystems") &&
           get(getNextDomain_, "cvdGetNextDomain") && get(getNextSystem_, "cvdGetNextSystem") &&
           get(releaseMemory_, "cvdReleaseMemory") &&
           get(getSystemShareList_, "cvdGetSystemShareList") &&
           get(netServerGetInfo_, "cvdNetServerGetInfo") &&
           get(updateThisSystem_, "cvdUpdateThisSystem");
  }

  std::optional<std::string> currentDomainName() override {
    char name[kCvdNodeNameSize + 1] = {};
    // Only the low 16 bits of a result carry the answer, here and in the calls below: 0x00010000
    // counts as failure, 0x00010001 as success.
    if ((getCurrentDomainName_(name) & 0xFFFF) == 0) return std::nullopt;
    return StripAtNul({name, sizeof name});
  }

  std::optional<std::vector<DomainComputers>> domains() override {
    DomainNode* list = nullptr;
    if ((domainEnumSystems_(&list) & 0xFFFF) == 0) return std::nullopt;
    std::vector<DomainComputers> result;
    char domainName[kCvdTextBufferSize] = {};
    char systemName[kCvdTextBufferSize] = {};
    // The entries point at the two buffers above, so each step of the walk overwrites the previous
    // name.
    DomainEntry domain{domainName, nullptr};
    SystemEntry system{systemName};
    // The walk moves a copy of the head pointer, since `list` is still needed for the release.
    // Each step also sets domain.systems, where the inner walk over that domain's computers
    // begins.
    for (DomainNode* cursor = list; getNextDomain_(&cursor, &domain) & 0xFFFF;) {
      DomainComputers row{StripAtNul({domainName, sizeof domainName}), {}};
      for (SystemNode* computer = domain.systems; getNextSystem_(&computer, &system) & 0xFFFF;)
        row.computers.push_back(StripAtNul({systemName, sizeof systemName}));
      result.push_back(std::move(row));
    }
    // Released only after both walks are done, as the computers are read from nodes the library
    // handed out with this list.
    releaseMemory_(list);
    return result;
  }

  std::vector<ShareInfo> shares(const std::string& computer) override {
    std::vector<ShareInfo> result;
    // The escaped literal is two backslashes, so "FILES" is asked for as \\FILES.
    std::string server = "\\\\" + computer;
    void* buffer = nullptr;
    int count = 0, index = 0;
    char name[kCvdTextBufferSize] = {}, remark[kCvdTextBufferSize] = {},
         path[kCvdTextBufferSize] = {}, password[kCvdTextBufferSize] = {};
    ShareEntry entry{name, 0, remark, 0, 0, 0, path, password, 0};
    // buffer, count and index carry the library's position from one call to the next and must
    // start at null and zero. A failure on the first call gives an empty list, the same as a
    // computer without shares.
    while (getSystemShareList_(&buffer, &count, &index, server.c_str(), &entry) & 0xFFFF)
      result.push_back(
          {StripAtNul({name, sizeof name}), entry.maxUses, StripAtNul({path, sizeof path})});
    return result;
  }

  int querySystemType(const std::string& computer) override {
    char name[kCvdTextBufferSize] = {}, systemName[kCvdSystemNameSize] = {},
         description[kCvdTextBufferSize] = {}, address[kCvdAddressSize] = {};
    // copy() adds no terminator; leaving the last byte of the zeroed buffer untouched keeps the
    // name terminated, and a longer name is cut off.
    computer.copy(name, sizeof name - 1);
    SystemDetails details{name, 0, 0, systemName, 0, 0, 0, description, address};
    if ((netServerGetInfo_(&details) & 0xFFFF) == 0) return -1;
    return details.SystemType;
  }

  std::string thisComputer() override {
    // The network the library walks is the one the browser opens: the map when one is set.
    std::unique_ptr<netbrowse::NetworkBrowser> network;
    std::string problem;
    if (netbrowse::OpenNetworkBrowser(network, problem) != netbrowse::kSuccess)
      return netbrowse::HostComputerName();
    return network->localComputerName();
  }

  bool updateThisSystem(const std::string& computer) override {
    // The library takes a writable char*, so it gets a copy and the caller's string stays as it
    // was.
    std::string name = computer;
    return (updateThisSystem_(name.data()) & 0xFFFF) != 0;
  }

 private:
  template <class Fn>
  bool get(Fn& fn, const char* name) {
    // The function type is deduced from the member passed in, so each member's declaration must
    // match the library's signature; dlsym checks the name alone.
    fn = reinterpret_cast<Fn>(dlsym(handle_, name));
    return fn != nullptr;
  }

  void* handle_;
  int (*getCurrentDomainName_)(char*) = nullptr;
  int (*domainEnumSystems_)(DomainNode**) = nullptr;
  int (*getNextDomain_)(DomainNode**, DomainEntry*) = nullptr;
  int (*getNextSystem_)(SystemNode**, SystemEntry*) = nullptr;
  int (*releaseMemory_)(DomainNode*) = nullptr;
  int (*getSystemShareList_)(void**, int*, int*, const char*, ShareEntry*) = nullptr;
  int (*netServerGetInfo_)(SystemDetails*) = nullptr;
  int (*updateThisSystem_)(char*) = nullptr;
};

}  // namespace

std::unique_ptr<NetworkInventory> LoadCvdUtil(const std::filesystem::path& library) {
  void* handle = suite::OpenProgramLibrary(library, kInventoryLibraryFile);
  if (handle == nullptr) return nullptr;
  auto inventory = std::make_unique<CvdUtilInventory>(handle);
  if (!inventory->bind()) {
    // Closed by hand because CvdUtilInventory never closes its handle.
    dlclose(handle);
    return nullptr;
  }
  return inventory;
}

}  // namespace cvd::explorer
