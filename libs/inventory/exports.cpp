// The exports of libcvdUtil.so: each checks its arguments, calls the library's classes and
// turns the result into the callers' truth values. Nothing is thrown across.
#include <cstring>
#include <new>

#include "db/odbc/text_value.h"
#include "libs/inventory/computer_lookup.h"
#include "libs/inventory/cvd_util.h"
#include "libs/inventory/domain_list.h"
#include "libs/inventory/file_info.h"
#include "libs/inventory/launch.h"
#include "libs/inventory/library.h"
#include "libs/inventory/machine_type.h"
#include "libs/inventory/share_list.h"
#include "libs/inventory/subnet.h"
#include "platform/netbrowse/names.h"
#include "platform/text/string_printf.h"

namespace {

using namespace cvd::inventory;

constexpr const char* kStartedUpdate = "Started thread to update domain information.\n";
constexpr const char* kStartingAddDomain =
    "Starting thread to find and add systems. Domain Name: %s System Type Code: %d\n";
// These limits count bytes without an ending zero, and longer text is cut rather than refused.
constexpr std::size_t kMaxDomainArgument = 127;
constexpr std::size_t kMaxSubnetArgument = 31;
constexpr std::size_t kMaxLocalName = 255;

int Truth(bool value) { return value ? kCvdTrue : kCvdFalse; }

// Runs an export's work, so that no exception leaves the library.
template <typename Work>
int Guarded(Work&& work) {
  try {
    return Truth(work());
  } catch (...) {
    // An exception looks to the caller like an ordinary failure, and nothing is logged for it
    // here.
    return kCvdFalse;
  }
}

// A std::string must not be built from a null pointer, so null is read as empty text.
std::string TextOf(const char* text) { return text ? text : ""; }

// Hands a started thread to the caller.
bool HandOver(std::unique_ptr<cvd::thread::ThreadHandle> handle, CvdThread** threadOut) {
  // On failure the caller's pointer is left untouched. Once released below, the handle belongs to
  // the caller.
  if (!handle) return false;
  *threadOut = handle.release();
  return true;
}

}  // namespace

// ---- Browsing -----------------------------------------------------------------------------

int cvdDomainEnumSystems(DomainNode** listOut) {
  return Guarded([&] {
    auto browser = Library::Instance().browser();
    // The pointer checks come first, and the caller's list is set only when the walk succeeds.
    return listOut && browser && BuildDomainList(*browser, *listOut);
  });
}

// Needs the head of the list, since nodes before the given one would not be freed. A null list is
// accepted and also gives true.
int cvdReleaseMemory(DomainNode* list) {
  ReleaseDomainList(list);
  return kCvdTrue;
}

// Moves the caller's cursor along the list without freeing anything, so the caller must keep the
// head separately for cvdReleaseMemory. A null cursor position marks the end and gives false.
int cvdGetNextDomain(DomainNode** cursor, DomainEntry* out) {
  if (!cursor || !*cursor || !out) return kCvdFalse;
  CopyOut(out->name, kCvdNodeNameSize, (*cursor)->name);
  // This points into the list itself, so it is valid only until the list is released. It serves as
  // the starting cursor for cvdGetNextSystem.
  out->systems = (*cursor)->systems;
  *cursor = (*cursor)->next;
  return kCvdTrue;
}

int cvdGetNextSystem(SystemNode** cursor, SystemEntry* out) {
  if (!cursor || !*cursor || !out) return kCvdFalse;
  CopyOut(out->name, kCvdNodeNameSize, (*cursor)->name);
  *cursor = (*cursor)->next;
  return kCvdTrue;
}

int cvdGetSystemShareList(void** buffer, int* count, int* index, const char* server,
                          ShareEntry* out) {
  return Guarded([&] {
    if (!buffer || !count || !index || !out) return false;
    // A null buffer marks the first call, which fetches the shares. Later calls pass the same
    // buffer, count and index back and only step to the next entry.
    if (!*buffer) {
      auto browser = Library::Instance().browser();
      if (!browser || !EnumerateShares(*browser, server, buffer, count, index)) return false;
    }
    return NextShare(buffer, count, index, out);
  });
}

int cvdConnectSystem(ShareTarget* target) {
  return Guarded([&] {
    cvd::ui::ProcessLauncher launcher;
    return target && OpenShare(launcher, target->server, target->share);
  });
}

int cvdEnumTrustedDomains() {
  return Guarded([&] {
    Library& library = Library::Instance();
    auto browser = library.browser();
    if (!browser) {
      // Without a browser the old names are dropped too, so that pickers do not go on showing a
      // stale list.
      library.trustedDomains().clear();
      return false;
    }
    return library.trustedDomains().rebuild(*browser, library.log());
  });
}

int cvdGetTrustedDomains(char* nameOut, int* cursor) {
  return Guarded([&] {
    std::string name;
    if (!cursor || !Library::Instance().trustedDomains().next(name, *cursor)) return false;
    // CopyOut ignores a null buffer, so a caller passing null skips this name: the cursor has
    // already moved and the result is true.
    CopyOut(nameOut, kCvdNodeNameSize, name);
    return true;
  });
}

// ---- Settings and information -------------------------------------------------------------

int cvdGetNetAccessMode(unsigned char* modeOut) {
  return Guarded([&] { return modeOut && Library::Instance().settings().netAccessMode(*modeOut); });
}

int cvdSetNetAccessMode(int mode) {
  return Guarded([&] { return Library::Instance().settings().setNetAccessMode(mode); });
}

int cvdCheckIfBelongsToSubnet(const char* ip, const char* subnet) {
  return Truth(ip && subnet && BelongsToSubnet(ip, subnet));
}

int cvdGetMachineType(int platform, int major, int minor, int serverType, int* typeOut) {
  int code = 0;
  bool known = DecodeMachineType(platform, major, minor, std::uint32_t(serverType), code);
  // The code is handed out even when the type is not known, so callers must look at the result
  // before using it.
  if (typeOut) *typeOut = code;
  return Truth(known);
}

int cvdGetMachineType2(int platform, int major, int minor, int serverType, int* typeOut,
                       const char* computer) {
  return Guarded([&] {
    int code = 0;
    bool known = false;
    // The computer is consulted only when one is named and the minor version is 0. With a minor
    // version of 1, say, or with no browser available, the type is decoded from the numbers alone.
    auto browser = computer && *computer && minor == 0 ? Library::Instance().browser() : nullptr;
    if (browser) {
      known = DecodeMachineType(*browser, platform, major, minor, std::uint32_t(serverType), code,
                                computer);
    } else {
      known = DecodeMachineType(platform, major, minor, std::uint32_t(serverType), code);
    }
    if (typeOut) *typeOut = code;
    return known;
  });
}

int cvdGetSystemIPAddress(char* nameOrAddress, char* addressOut) {
  return Guarded([&] {
    if (!nameOrAddress || !addressOut) return false;
    auto browser = Library::Instance().browser();
    // The lookup works on copies, so both caller buffers keep their contents when it fails.
    std::string name = nameOrAddress, address;
    if (!browser || !LookupComputer(*browser, name, address)) return false;
    // The input buffer is also an output and must hold kCvdTextBufferSize bytes, however short the
    // name passed in.
    CopyOut(nameOrAddress, kCvdTextBufferSize, name);
    CopyOut(addressOut, kCvdAddressSize, address);
    return true;
  });
}

int cvdNetServerGetInfo(SystemDetails* details) {
  return Guarded([&] {
    // Only Name is required. The other text fields may be null: they are read as empty and skipped
    // when the results are copied back.
    if (!details || !details->Name) return false;
    auto browser = Library::Instance().browser();
    if (!browser) return false;
    ComputerDetails asked;
    asked.name = details->Name;
    asked.systemName = TextOf(details->SystemName);
    asked.platform = details->Platform;
    asked.major = details->MajorVersion;
    asked.minor = details->MinorVersion;
    asked.type = details->SystemType;
    asked.description = TextOf(details->Description);
    asked.address = TextOf(details->IPAddress);
    // The fields are copied back whatever the answer, so after a false result the caller's
    // structure holds whatever the query left in them.
    bool answered = QueryComputer(*browser, asked);
    CopyOut(details->Name, kCvdTextBufferSize, asked.name);
    CopyOut(details->SystemName, kCvdSystemNameSize, asked.systemName);
    details->Platform = asked.platform;
    details->MajorVersion = asked.major;
    details->MinorVersion = asked.minor;
    details->SystemType = asked.type;
    CopyOut(details->Description, kCvdTextBufferSize, asked.description);
    CopyOut(details->IPAddress, kCvdAddressSize, asked.address);
    return answered;
  });
}

int cvdFindSystemAndReturnDetails(SystemDetails* details) {
  // Lookup must be exactly 1; any other value is refused before the network is asked.
  if (!details || details->Lookup != 1) return kCvdFalse;
  return cvdNetServerGetInfo(details);
}

int cvdGetCurrentDomainName(char* out) {
  return Guarded([&] {
    std::string name;
    if (!out || !Library::Instance().settings().currentDomainName(name)) return false;
    CopyOut(out, kCvdNodeNameSize, name);
    return true;
  });
}

std::int64_t cvdGetFileSize(const char* path) { return FileSize(path); }

int cvdGetLogicalDrives(char* buffer) {
  // A result of zero, with nothing written, counts as failure.
  return Guarded(
      [&] { return WriteStringList(DiskMountPoints(), buffer, kCvdTextBufferSize) > 0; });
}

int cvdIsDirectoryExists(const char* path) { return Truth(PathExists(path)); }

int cvdGoToWebSite() {
  return Guarded([&] {
    cvd::ui::ProcessLauncher launcher;
    return OpenWebSite(launcher, Library::Instance().settings());
  });
}

// ---- Inventory database and discovery -----------------------------------------------------

int cvdInitDbConnection() {
  return Guarded([&] { return Library::Instance().db().initEnvironment(); });
}

int cvdCloseDbConnection() {
  return Guarded([&] {
    Library& library = Library::Instance();
    library.db().close();
    // The picker names go as well, so cvdGetTrustedDomains finds nothing until
    // cvdEnumTrustedDomains has run again.
    library.trustedDomains().clear();
    return true;
  });
}

int cvdNetworkEnum(CvdThread** threadOut) {
  return Guarded([&] {
    Library& library = Library::Instance();
    if (!threadOut || !library.db().connect()) return false;
    auto discovery = library.discovery();
    if (!discovery) return false;
    std::string thisComputer = cvd::db::CutUtf8(discovery->localComputerName(), kMaxLocalName);
    // This runs on the caller's thread, so the export returns only after this computer has been
    // tried. The result is not checked, because the update thread should start either way.
    discovery->refreshComputer(thisComputer);
    // The start message is logged only once the thread exists and its handle has been passed on.
    if (!HandOver(discovery->startUpdateDomains(), threadOut)) return false;
    library.log().write(kStartedUpdate);
    return true;
  });
}

int cvdAddDomain(int serverTypeMask, CvdThread** threadOut, const char* domain) {
  return Guarded([&] {
    Library& library = Library::Instance();
    if (!threadOut || !domain || !*domain || !library.db().connect()) return false;
    auto discovery = library.discovery();
    if (!discovery) return false;
    std::string name = cvd::db::CutUtf8(domain, kMaxDomainArgument);
    // Logged before the thread is started, so the line also appears when no thread could be made.
    library.log().write(cvd::StringPrintf(kStartingAddDomain, name.c_str(), serverTypeMask));
    return HandOver(discovery->startAddDomain(std::uint32_t(serverTypeMask), name), threadOut);
  });
}

int cvdAddSubnet(CvdThread** threadOut, const char* subnet) {
  return Guarded([&] {
    if (!threadOut || !subnet) return false;
    std::string network = cvd::db::CutUtf8(subnet, kMaxSubnetArgument);
    // Three dotted octets, so that every address the thread forms is one of that subnet.
    if (!cvd::netbrowse::ParseDotted(network + ".0")) return false;
    auto discovery = Library::Instance().discovery();
    // The database is not touched here, as the thread connects by itself. A true result therefore
    // says only that the thread was started.
    return discovery && HandOver(discovery->startAddSubnet(network), threadOut);
  });
}

int cvdUpdateSystemDetailsInDB(SystemDetails* details) {
  return Guarded([&] {
    Library& library = Library::Instance();
    if (!details || !details->SystemName || !*details->SystemName || !library.db().connect())
      return false;
    // The system is identified by SystemName, not by Name. Null description and address are passed
    // on as empty text.
    library.store().updateSystemDetails({details->SystemName, details->SystemType,
                                         TextOf(details->Description), TextOf(details->IPAddress)});
    return true;
  });
}

int cvdUpdateThisSystem(char* systemName) {
  return Guarded([&] {
    Library& library = Library::Instance();
    if (!systemName || !*systemName || !library.db().connect()) return false;
    auto discovery = library.discovery();
    // refreshComputer gives false only when memory runs out, so true does not mean that the
    // computer was found or stored; the log tells that.
    return discovery && discovery->refreshComputer(systemName);
  });
}

int cvdPopulateManualGroups() {
  return Guarded([&] {
    Library& library = Library::Instance();
    // The connection is made here if there is none yet, so callers need not call
    // cvdInitDbConnection first.
    if (!library.db().connect()) return false;
    library.store().populateManualGroups();
    return true;
  });
}
