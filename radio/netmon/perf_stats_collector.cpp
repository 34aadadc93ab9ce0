/*
 * Collects signal and device readings from the radios of one family at a time and stores them as
 * samples. FamilyOf supplies the objects to request, each tied to the PerfSample field that
 * receives its value; CollectFamily walks the family's radios, sends one request to each live one
 * and saves the samples together at the end. A radio that is not alive or does not answer still
 * gets a sample, with its measured fields left at their defaults.
 */
#include "radio/netmon/perf_stats_collector.h"

#include <cstring>
#include <vector>

#include "radio/api/zarn_server_api.h"
#include "radio/common/c_numbers.h"

namespace cvd::radio {

namespace {

// Pairs an object with the sample field its value goes to, so a new measurement needs only a new
// table entry.
struct MeasuredObject {
  const char* oid;
  float PerfSample::*column;
};

struct Family {
  const char* word;  // in the log lines
  std::vector<MeasuredObject> objects;
};

// The tables are built on first use and live until the program ends, so the returned reference
// stays valid. Any category other than kCategoryRyndel gets the Ostrel table, which has no
// temperature entry; that field keeps its default.
const Family& FamilyOf(int category) {
  static const Family kRyndel{"RYNDEL",
                              {{"1.3.6.1.4.1.52173.1.1.1.1.1.6.5.0", &PerfSample::rssi},
                               {"1.3.6.1.4.1.52173.1.1.1.1.1.6.2.0", &PerfSample::snr},
                               {"1.3.6.1.4.1.52173.1.1.1.1.1.6.3.0", &PerfSample::txPower},
                               {"1.3.6.1.4.1.52173.1.1.1.1.1.6.4.0", &PerfSample::temperature}}};
  static const Family kOstrel{"OSTREL",
                              {{"1.3.6.1.4.1.52173.2.1.1.3.2.4.0", &PerfSample::rssi},
                               {"1.3.6.1.4.1.52173.2.1.1.3.2.5.0", &PerfSample::snr},
                               {"1.3.6.1.4.1.52173.2.1.1.2.3.1.0", &PerfSample::txPower}}};
  return category == kCategoryRyndel ? kRyndel : kOstrel;
}

}  // namespace

PerfStatsCollector::PerfStatsCollector(CZarnDatabase& database, MessageLogger& log,
                                       const MonitorClock& clock, int intervalMinutes)
    : RadioPoller(database, log, clock, intervalMinutes) {}

int PerfStatsCollector::RunPerfCycle() {
  // A failure here does not stop the Ostrel collection.
  CollectFamily(kCategoryRyndel);
  return CollectFamily(kCategoryOstrel);
}

int PerfStatsCollector::CollectFamily(int category) {
  const Family& family = FamilyOf(category);
  const char* word = family.word;
  log_.Log(kLogProgress, "Begin - collecting perf stats data for %s Radios.", word);
  std::string error;
  CRSEquipment* records = nullptr;
  if (int code = database_.getPerfPollEquipment(category, records, error); code != kDbSuccess) {
    log_.Log(kLogError, "Failed to get list of %s radios to poll for Perf Stats. %s", word,
             error.c_str());
    return code;
  }

  const int count = static_cast<int>(family.objects.size());
  // One buffer serves all radios of the family; entry i belongs to family.objects[i].
  std::vector<_smObj> objects(family.objects.size());
  std::vector<PerfSample> samples;
  for (; !records->IsEOF(); records->MoveNext()) {
    const EquipmentRecord& radio = records->record();
    PerfSample sample;
    sample.ipAddress = radio.ipAddress;
    sample.collectionTime = clock_.Now();
    sample.recType = "N";
    std::tm local{};
    // Day and hour are local time, although the poll times themselves are counted in UTC.
    localtime_r(&sample.collectionTime, &local);
    // tm_wday counts from Sunday = 0, so the stored day runs from 1 for Sunday to 7 for Saturday.
    sample.dayOfWeek = static_cast<std::int16_t>(local.tm_wday + 1);
    sample.hour = static_cast<std::int16_t>(local.tm_hour);
    // Stored in seconds, unlike the minutes of the availability records: 10 minutes become 600.
    sample.interval = static_cast<std::int16_t>(intervalMinutes_ * 60);

    if (radio.operatingState == "Alive") {
      log_.Log(kLogDetail, "Getting Perf Stats for %s[%s]", word, radio.ipAddress.c_str());
      for (int i = 0; i < count; ++i) {
        // Wiped for each radio, so no value of the previous one remains; the zeroed buffer also
        // keeps the copied OID terminated.
        objects[i] = _smObj{};
        std::strncpy(objects[i].oid, family.objects[i].oid, sizeof objects[i].oid - 1);
      }
      const std::string& community = CommunityFor(radio.readCommunity);
      const int result = getMibObjects(radio.ipAddress.c_str(), objects.data(), count,
                                       community.c_str(), timeoutMs_, retries_);
      // Fields are filled only when the whole request succeeded, otherwise all of them keep their
      // defaults.
      if (result == kZarnSuccess) {
        for (int i = 0; i < count; ++i)
          sample.*(family.objects[i].column) = static_cast<float>(AtofText(objects[i].value));
      } else {
        log_.Log(kLogError, "Failed to get Perf Stats for %s[%s]. Error Code %d", word,
                 radio.ipAddress.c_str(), result);
      }
    } else {
      log_.Log(kLogDetail, "%s[%s] is not alive. Skipping Snmp Get...", word,
               radio.ipAddress.c_str());
    }
    // Reached from every branch, so each radio in the list yields exactly one sample per cycle.
    samples.push_back(std::move(sample));
  }

  log_.Log(kLogDetail, "Saving perf stats data for %s Radios.", word);
  const int code = database_.AddPerfStatsData(samples, error);
  if (code != kDbSuccess)
    log_.Log(kLogError, "Error in adding perf stats data for %s Radios. %s", word, error.c_str());
  else
    log_.Log(kLogProgress, "Success - collecting perf stats data for %s Radios.", word);
  return code;
}

}  // namespace cvd::radio
