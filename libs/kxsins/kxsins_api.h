// libKxsIns.so as its callers see it: the trap console's event feed, reverse name look-up
// and clock, and the trap manager's set-up and uninstall hooks. Texts are NUL-terminated
// bytes in buffers the caller sizes; numbers are 32-bit.
#pragma once

#include <cstdint>

#define CVD_KXSINS_API extern "C" __attribute__((visibility("default")))

// One event handed to the console by GetEventFromList: the five texts are copied into the
// caller's buffers (at least 256 bytes each), the five numbers into the record.
struct EventInfo {
  char* Source;
  char* EnterpriseOid;
  std::int32_t SpecificTrap;
  char* EventDescription;
  char* Event_ExtDescr;
  std::int32_t SequenceNumber;
  char* EventNotes;
  std::int32_t GenericTrap;
  std::int32_t EventTime;
  std::int32_t Watermark;  // every unacknowledged trap older than this second has been handed over
};

// Starts the feed of unacknowledged EventTrap rows with EventTime >= startTime, stopping a
// running one first. 2000 started; 2007 the data source cvddb could not be reached; 2008 the
// query could not be prepared (the feed then delivers nothing until StopRecvEvents); 1005 the
// record pool could not be allocated (the feed works, allocating each record).
CVD_KXSINS_API std::int32_t StartRecvEvents(std::int32_t startTime);
// Stops the feed, waiting until its thread has ended, and drops what it still held. 2000.
CVD_KXSINS_API std::int32_t StopRecvEvents();
// Takes the oldest queued event into `info`: 1 taken, 0 none queued (info untouched).
CVD_KXSINS_API std::int32_t GetEventFromList(EventInfo* info);
// Asynchronous reverse look-up of a dotted IPv4 address in `buffer` (256 bytes): 1 started,
// 2 still running, 3 the result (name, or the address itself) is in buffer, or nothing to do
// for an empty buffer; 4 the look-up could not be started.
CVD_KXSINS_API std::int32_t KxResolveSystemName(char* buffer);
// The current time in seconds since 1970 UTC.
CVD_KXSINS_API std::int32_t GetInstallTime();

// The trap manager's uninstall hooks: before the installed files go (asks whether to keep
// the configuration settings; stops and deletes KxReceiver; removes the program files and,
// when the suite's RefCount falls to 0, the suite's shared parts) and after. Both return 0.
CVD_KXSINS_API std::int32_t UninstInitialize(void* owner, std::int32_t, std::int32_t);
CVD_KXSINS_API std::int32_t UninstUnInitialize(std::int32_t, std::int32_t, std::int32_t);
// 1 when the service manager opens for creating services, else 0.
CVD_KXSINS_API std::int32_t CheckSCManager();
// 1 when KxReceiver opens with start access, else 0.
CVD_KXSINS_API std::int32_t CheckReceiverService();
// 0 no such service; 1 status unreadable; else its state plus one (5 running).
CVD_KXSINS_API std::int32_t CheckServiceStatus(const char* service);
// Stops the service, waits 5 s and deletes it: 0, or the error of the failed delete.
CVD_KXSINS_API std::int32_t StopAndRemoveService(const char* service);
// Stops KxReceiver, waits 2 s, starts it, waits 2 s: 0.
CVD_KXSINS_API std::int32_t StartReceiverService();
// Registers the system data source cvddb on the SQLite file databaseFile (absolute): 1 done.
CVD_KXSINS_API std::int32_t QWCreateDsn(const char* databaseFile);
// Writes the trap viewer's login into kxwdb, the password as a salted hash: 0 done, 1 the
// data source could not be opened, 2 the statement failed, 3 no user name or password.
CVD_KXSINS_API std::int32_t SaveUserInfo(const char* userName, const char* password);
// Imports folder/kxwinstall.cvdcat through libcvdExIm.so: 1 imported (or already there).
CVD_KXSINS_API std::int32_t cvdExImImportVB(const char* folder);
// Copies path, cut before its last '/', into out (at least 1028 bytes): 1.
CVD_KXSINS_API std::int32_t GetParentDirectory(const char* path, char* out);
// The default mail account through libcvdMail.so into two 255-byte buffers: 1 found, else 0.
CVD_KXSINS_API std::int32_t GetDefaultMailSettings(char* emailAddressOut, char* smtpServerOut);
