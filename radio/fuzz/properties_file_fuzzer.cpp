// Fuzz target of the radio programs' settings file: the input is zarnserver.properties as a
// program finds it beside itself, read and then asked for the settings the network monitor
// reads, with the numbers read the way the programs read them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "radio/common/c_numbers.h"
#include "radio/common/properties_file.h"
#include "testsupport/fuzz_input_file.h"

namespace {

using cvd::radio::PropertiesFile;

constexpr const char* kNumberKeys[] = {"NetMonLogSize", "NetMonLogLevel", "NetMonPollInterval",
                                       "NetMonSnmpTimeout", "NetMonSnmpRetries"};
constexpr const char* kTextKeys[] = {"DataSource", "DataSourceUID", "DataSourcePWD"};

// Every entry is a key without '=' and not a comment, and neither part spans lines or holds
// more than a line buffer's worth.
void CheckEntries(const PropertiesFile& properties) {
  for (const auto& [key, value] : properties.entries()) {
    if (key.empty() || key.find('=') != std::string::npos || key.front() == '#' ||
        key.find('\n') != std::string::npos || value.find('\n') != std::string::npos) {
      __builtin_trap();
    }
    if (key.size() > 1023 || value.size() > 1023) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = (cvd::testing::FuzzFolder() / cvd::radio::kPropertiesFileName).string();
  cvd::testing::WriteFuzzInput(path, data, size);
  PropertiesFile properties;
  properties.Load(path);
  CheckEntries(properties);
  for (const char* key : kNumberKeys) cvd::radio::AtoiText(properties.Get(key, 0));
  for (const char* key : kTextKeys) properties.Get(key, "");
  return 0;
}
