#include "radio/gateway/brivolt_pdc.h"

#include <exception>
#include <string>

#include "radio/common/c_numbers.h"
#include "radio/common/message_logger.h"
#include "radio/common/program_folder.h"
#include "radio/common/properties_file.h"
#include "radio/database/connect_rule.h"
#include "radio/database/db_brivolt_pdc.h"
#include "radio/gateway/gateway_collector.h"
#include "radio/gateway/instance_lock.h"

namespace cvd::radio {

namespace {

int Collect(const char* programPath, const std::string& gateway) {
  const std::string folder = ProgramFolder(programPath ? programPath : "");
  PropertiesFile properties;
  properties.Load(folder + kPropertiesFileName);

  MessageLogger log;
  log.SetFile(folder + "ZarnBrivoltPDCLog.txt");
  log.SetLevel(AtoiText(properties.Get("PDCLogLevel", 2)));
  log.EmptyFile();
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
    collector.sendPollCompleteTrap(gateway);
    log.Log(kLogProgress, "PDC SUCCESS");
  } else {
    log.Log(kLogError, "PDC FAILED");
  }
  return result;
}

}  // namespace

int RunBrivoltPDC(int argc, char** argv, std::FILE* errors) {
  if (argc < 2 || argv[1] == nullptr) return kPdcNoGateway;
  // Held for the whole run.
  const InstanceLock lock("ZarnBrivoltPDC");
  if (lock.heldElsewhere()) return kPdcAnotherInstance;
  try {
    return Collect(argv[0], argv[1]);
  } catch (const PropertiesError& failure) {
    std::fprintf(errors, "ERROR: %s\n", failure.what());
  } catch (...) {
    std::fprintf(errors, "ERROR: Unknown exception. Terminating...\n");
  }
  return kPdcFailed;
}

}  // namespace cvd::radio
