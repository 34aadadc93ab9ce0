// Fuzz target of the trapsink.ini reader: the input is the file as the receiver finds it in
// its folder at start-up, read into a record with nothing set yet.
#include <cstddef>
#include <cstdint>

#include "receiver/core/config_file.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/trapsink.h"
#include "testsupport/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cvd::receiver;
  const std::string folder = cvd::testing::FuzzFolder().string();
  cvd::testing::WriteFuzzInput(ConfigFilePath(folder), data, size);
  QwrxConfig record;
  ResetConfig(record);
  ReceiverLog log;
  ReadConfigFile(folder.c_str(), record, log);
  return 0;
}
