/*
 * Runs one gateway collection from start to exit code. RunBrivoltPDC checks the argument and takes
 * the instance lock, then passes Collect to RunRadioProgram, which calls it with the settings and
 * the log. Collect connects to the database first, because the collector stores into it while it
 * walks the gateway, and ends with the connection's code if that fails.
 */
#include "radio/gateway/brivolt_pdc.h"

#include <string>

#include "radio/common/c_numbers.h"
#include "radio/common/message_logger.h"
#include "radio/common/properties_file.h"
#include "radio/common/radio_program.h"
#include "radio/database/connect_rule.h"
#include "radio/database/db_brivolt_pdc.h"
#include "radio/gateway/gateway_collector.h"
#include "radio/gateway/instance_lock.h"

namespace cvd::radio {

namespace {

constexpr RadioProgram kBrivoltPdcProgram = {
    .name = "ZarnBrivoltPDC",
    .settingsPrefix = "PDC",
    .log = RadioProgram::Log::kOneRun,
    .textExceptions = RadioProgram::TextExceptions::kProperties,
    .failureCode = kPdcFailed};

int Collect(const PropertiesFile& properties, MessageLogger& log, const std::string& gateway) {
  log.Log(kLogProgress, "Collecting data from Brivolt : %s\n", gateway.c_str());

  CDbBrivoltPDC database(log);
  const RadioDataSource source = RadioDataSourceFrom(properties);
  std::string error;
  if (int code = database.Connect(source.dsn, source.user, source.password, error);
      code != kDbSuccess) {
    log.Log(kLogError, "Could not connect to Zarn Database. %s", error.c_str());
    return code;
  }
  const int timeoutMs = AtoiText(properties.Get("PDCSnmpTimeout", 3000));
  const int attempts = AtoiText(properties.Get("PDCSnmpRetries", 3));

  GatewayCollector collector(database, log);
  const int result = collector.CollectGateway(gateway, timeoutMs, attempts);
  if (result == kPdcSuccess) {
    // Sent only after the whole collection succeeded. A trap that cannot be sent does not change
    // the exit code, since the records are already stored.
    collector.sendPollCompleteTrap(gateway);
    log.Log(kLogProgress, "PDC SUCCESS");
  } else {
    log.Log(kLogError, "PDC FAILED");
  }
  return result;
}

}  // namespace

int RunBrivoltPDC(int argc, char** argv, std::FILE* errors) {
  // Checked before the lock is taken, so a call without a gateway returns 10 even while another
  // run is going on.
  if (argc < 2 || argv[1] == nullptr) return kPdcNoGateway;
  // Held for the whole run.
  const InstanceLock lock(kBrivoltPdcProgram.name);
  // The settings and the log are not touched in this case, as RunRadioProgram has not been called
  // yet.
  if (lock.heldElsewhere()) return kPdcAnotherInstance;
  return RunRadioProgram(kBrivoltPdcProgram, argv[0], errors,
                         [&](const PropertiesFile& properties, MessageLogger& log) {
                           return Collect(properties, log, argv[1]);
                         });
}

}  // namespace cvd::radio
