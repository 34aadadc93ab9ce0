/*
 * Turns lists of OIDs or writes into _smObj records and passes them to the general GET and SET
 * calls with the fixed attempt count and this process's timeout. Reads copy the value texts back
 * out in list order, while writes return only the result code.
 */
#include "radio/api/radio_objects.h"

#include "platform/process/environment.h"
#include "radio/api/radio_api.h"
#include "radio/api/value_text.h"

namespace cvd::radio {

long RadioTimeoutMs() {
  return process::NumberFromEnvironment(kRadioTimeoutVariable, 1, kRadioTimeoutMs,
                                        kRadioTimeoutMs);
}

int ReadRadioObjects(const char* address, const std::vector<std::string>& oids, char (*values)[256],
                     const char* community) {
  // The vector zero-fills the records, so type and value start out empty for a GET.
  std::vector<_smObj> objects(oids.size());
  for (std::size_t i = 0; i < oids.size(); ++i)
    CopyText(objects[i].oid, sizeof objects[i].oid, oids[i]);
  int result = GetMibObjects(address, objects.data(), static_cast<int>(objects.size()), community,
                             RadioTimeoutMs(), kRadioAttempts);
  // Returning before the copy keeps the caller's values unchanged on failure, which lets
  // GetRadioConfig reuse one buffer for successive probes.
  if (result != kZarnSuccess) return result;
  for (std::size_t i = 0; i < oids.size(); ++i) CopyText(values[i], 256, objects[i].value);
  return kZarnSuccess;
}

int WriteRadioObjects(const char* address, const std::vector<RadioWrite>& writes,
                      const char* community) {
  std::vector<_smObj> objects(writes.size());
  for (std::size_t i = 0; i < writes.size(); ++i) {
    CopyText(objects[i].oid, sizeof objects[i].oid, writes[i].oid);
    CopyText(objects[i].value, sizeof objects[i].value, writes[i].value);
    objects[i].type = writes[i].type;
  }
  return SetMibObjects(address, objects.data(), static_cast<int>(objects.size()), community,
                       RadioTimeoutMs(), kRadioAttempts);
}

}  // namespace cvd::radio
