// libcvdUtil.so, the network-inventory library of the suite console and the system explorer:
// browsing the network (domains, computers, shares), what a computer reports about itself,
// the inventory tables of the event database, and discovery threads that fill them.
//
// The records below are shared with every caller; the exports are plain C names that the
// consoles bind by name. Truth values are -1 (true) and 0 (false); callers read the low 16
// bits. Texts are 8-bit strings ended by a zero byte (UTF-8 on this platform) in buffers that
// the caller owns and sizes as each record says; the library never writes past those sizes.
// Every export and every discovery thread writes its messages to "cvdLog.txt" in the current
// folder of the process.
#pragma once

#include <cstdint>

#include "platform/thread/thread_handle.h"

#define CVDUTIL_API extern "C" __attribute__((visibility("default")))

inline constexpr int kCvdTrue = -1;
inline constexpr int kCvdFalse = 0;

// Sizes of the text buffers that callers pass.
inline constexpr int kCvdNodeNameSize = 128;  // DomainNode, SystemNode, domain names
inline constexpr int kCvdTextBufferSize =
    256;  // ShareEntry texts, SystemDetails.Name, .Description
inline constexpr int kCvdSystemNameSize = 512;  // SystemDetails.SystemName
inline constexpr int kCvdAddressSize = 64;      // SystemDetails.IPAddress

// Operating-system codes of a computer (System_Table.System_Type).
inline constexpr int kCvdOsUnknown = 0;
inline constexpr int kCvdOsWindows95 = 2;
inline constexpr int kCvdOsWindows98 = 3;
inline constexpr int kCvdOsNtWorkstation = 4;
inline constexpr int kCvdOsNtServer = 5;
inline constexpr int kCvdOs2000Professional = 6;
inline constexpr int kCvdOs2000Server = 7;
inline constexpr int kCvdOs2000AdvancedServer = 8;
inline constexpr int kCvdOsNtCluster = 9;
inline constexpr int kCvdOsXp = 10;
inline constexpr int kCvdOsXpOther = 11;
inline constexpr int kCvdOsXpServer = 12;
inline constexpr int kCvdOsWindowsMe = 13;

struct SystemNode {
  char name[kCvdNodeNameSize];  // without leading backslashes
  SystemNode* next;
};

struct DomainNode {
  char name[kCvdNodeNameSize];
  SystemNode* systems;
  DomainNode* next;
};

struct DomainEntry {
  char* name;           // caller's buffer of at least kCvdNodeNameSize bytes
  SystemNode* systems;  // cursor for cvdGetNextSystem
};

struct SystemEntry {
  char* name;  // caller's buffer of at least kCvdNodeNameSize bytes
};

// One share; every text points to a caller's buffer of kCvdTextBufferSize bytes (a null
// pointer leaves that text out).
struct ShareEntry {
  char* netName;
  std::uint32_t type;
  char* remark;
  std::uint32_t permissions;
  std::int32_t maxUses;  // -1: unlimited
  std::int32_t currentUses;
  char* path;
  char* password;
  std::uint32_t reserved;
};

// What cvdConnectSystem opens. The drive is the explorer's own; no credentials travel here.
struct ShareTarget {
  const char* drive;
  const char* share;
  const char* server;
};

struct SystemDetails {
  char* Name;             // in: a computer name or dotted address; out: its own name (256 bytes)
  std::int32_t Lookup;    // 1: cvdFindSystemAndReturnDetails looks the computer up
  std::int32_t Platform;  // 400 or 500
  char* SystemName;       // the resolved name, upper case (512 bytes)
  std::int32_t MajorVersion;
  std::int32_t MinorVersion;
  std::int32_t SystemType;  // operating-system code
  char* Description;        // server comment (256 bytes)
  char* IPAddress;          // dotted address (64 bytes)
};

using CvdThread = cvd::thread::ThreadHandle;

// ---- Browsing -----------------------------------------------------------------------------

// Every domain of the network with its computers; the list belongs to the caller until it
// goes back to cvdReleaseMemory. False (no list) when the network cannot be walked.
CVDUTIL_API int cvdDomainEnumSystems(DomainNode** listOut);
CVDUTIL_API int cvdReleaseMemory(DomainNode* list);
// Cursors over that list: false at the end, else the current item copied out and the cursor
// moved on.
CVDUTIL_API int cvdGetNextDomain(DomainNode** cursor, DomainEntry* out);
CVDUTIL_API int cvdGetNextSystem(SystemNode** cursor, SystemEntry* out);

// Iterator over the shares of `server` (null or "": this computer). Start with *buffer null;
// each true result fills `out` with the next share; false at the end (the buffer is freed and
// *buffer made null) or when the computer has no shares or cannot be asked.
CVDUTIL_API int cvdGetSystemShareList(void** buffer, int* count, int* index, const char* server,
                                      ShareEntry* out);

// Opens \\server\share in the desktop's file manager: the desktop's opener xdg-open, found
// along PATH, on smb://server/share, waited for up to six seconds. False when it cannot be
// started or ends with an error meanwhile (3: no file manager for shares); one still running
// then has taken the share on.
CVDUTIL_API int cvdConnectSystem(ShareTarget* target);

// The domain list for pickers, kept inside the library: rebuilt by cvdEnumTrustedDomains and
// read by cvdGetTrustedDomains with a cursor that starts at 0 and reads -1 after the last
// name. `nameOut` takes kCvdNodeNameSize bytes.
CVDUTIL_API int cvdEnumTrustedDomains();
CVDUTIL_API int cvdGetTrustedDomains(char* nameOut, int* cursor);

// ---- Settings and information -------------------------------------------------------------

// NetAccessMode of HKLM\SOFTWARE\Halcyra\Corvida: 1 automatic discovery, 0 by hand.
CVDUTIL_API int cvdGetNetAccessMode(unsigned char* modeOut);
CVDUTIL_API int cvdSetNetAccessMode(int mode);

// True when `ip` lies in `subnet` ("10.0.5.0" holds 10.0.5.x; "10.0.0.0" holds 10.x).
CVDUTIL_API int cvdCheckIfBelongsToSubnet(const char* ip, const char* subnet);

// The operating-system code of a computer from its platform, version and server type bits;
// false (code 0) for a platform other than 400 and 500. The second form reads the minor
// version from the computer itself when `minor` is 0 and a computer is named.
CVDUTIL_API int cvdGetMachineType(int platform, int major, int minor, int serverType, int* typeOut);
CVDUTIL_API int cvdGetMachineType2(int platform, int major, int minor, int serverType, int* typeOut,
                                   const char* computer);

// Name and address of a computer: a dotted address goes to `addressOut` and its host name
// back into `nameOrAddress`; a name gets its first address. The name is then upper-cased.
// `nameOrAddress` takes kCvdTextBufferSize bytes, `addressOut` kCvdAddressSize.
CVDUTIL_API int cvdGetSystemIPAddress(char* nameOrAddress, char* addressOut);

// Asks the computer named in details->Name what it is and fills the record; true only when
// it answered and its address was found.
CVDUTIL_API int cvdNetServerGetInfo(SystemDetails* details);
// cvdNetServerGetInfo when details->Lookup is 1; otherwise false and nothing changes.
CVDUTIL_API int cvdFindSystemAndReturnDetails(SystemDetails* details);

// DefaultDomainName of HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon
// (kCvdNodeNameSize bytes).
CVDUTIL_API int cvdGetCurrentDomainName(char* out);

// The size of a file in bytes; 0 when it cannot be opened for reading.
CVDUTIL_API std::int64_t cvdGetFileSize(const char* path);
// The mount points of this computer's disks, each ended by a zero byte and the list by a
// second one, into a buffer of kCvdTextBufferSize bytes; true when any were written.
CVDUTIL_API int cvdGetLogicalDrives(char* buffer);
// True when the path exists (a file or a folder).
CVDUTIL_API int cvdIsDirectoryExists(const char* path);
// Starts the web browser named by the default value of
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\IEXPLORE.EXE on the maker's web
// site (the value WebSite of HKLM\SOFTWARE\Halcyra\Corvida), waited for as cvdConnectSystem's
// opener is: false when none is named, or it cannot be started or ends with an error.
CVDUTIL_API int cvdGoToWebSite();

// ---- Inventory database and discovery -----------------------------------------------------

// The connection to the data source cvddb is opened by the first export that needs it and
// shared by every thread of the process.
CVDUTIL_API int cvdInitDbConnection();
CVDUTIL_API int cvdCloseDbConnection();

// Discovery threads. Each stores a thread handle in *threadOut that the caller owns: it reads
// the exit code (259 while the thread runs, 0 when it has ended) and deletes the handle.
// Network update: refreshes this computer, then (NetAccessMode 1) a snapshot of the network
// and a refresh of every known computer, then fills the user groups.
CVDUTIL_API int cvdNetworkEnum(CvdThread** threadOut);
// The computers of a domain that have any bit of the server type mask.
CVDUTIL_API int cvdAddDomain(int serverTypeMask, CvdThread** threadOut, const char* domain);
// Every address of a subnet given as three dotted octets ("192.168.1").
CVDUTIL_API int cvdAddSubnet(CvdThread** threadOut, const char* subnet);

// Writes the computer of a filled record into System_Table.
CVDUTIL_API int cvdUpdateSystemDetailsInDB(SystemDetails* details);
// Refreshes one computer's inventory rows from the network.
CVDUTIL_API int cvdUpdateThisSystem(char* systemName);
// Adds the computers that meet the user groups' criteria to those groups.
CVDUTIL_API int cvdPopulateManualGroups();
