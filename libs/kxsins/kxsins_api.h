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
