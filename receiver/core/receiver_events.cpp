/*
 * Writes the receiver's entries to the event log and loads its MIB store from the install folder.
 * An event source that cannot be registered drops the entry; a store that fails to load becomes
 * null.
 */
#include "mib/store/store_file.h"
#include "platform/eventlog/event_log.h"
#include "receiver/core/receiver.h"

namespace cvd::receiver {

void ReportReceiverEvent(std::uint16_t type, std::uint32_t eventId, const std::string& text) {
  eventlog::EventSource source = eventlog::RegisterEventSource(kEventSourceName);
  if (!source) return;
  eventlog::ReportEvent(source, type, kEventCategory, eventId, {text});
  eventlog::DeregisterEventSource(source);
}

std::unique_ptr<_MIB_LIST> LoadReceiverStore(const QwrxConfig& config, const ReceiverLog& log) {
  std::filesystem::path file = std::filesystem::path(config.installDir) / kStoreFileName;
  try {
    return mib::LoadStoreFile(file);
  } catch (...) {
    // Written only at a log level above 2; otherwise null is the only sign of the failure.
    log.write(LogWhen::Info, kTagTrapSink, 3120,
              StringPrintf("Could not load mibs %s.\n", file.string().c_str()));
    return nullptr;
  }
}

}  // namespace cvd::receiver
