// Starting a file transfer that the radio then carries out itself over TFTP against this
// station. The station's address is the one the radio sees: where its echo reply arrived.
#include <cstring>
#include <string>
#include <vector>

#include "radio/api/radio_api.h"
#include "radio/api/radio_objects.h"

namespace cvd::radio {

namespace {

// Counted in bytes. Each byte becomes one sub-identifier of the OID, so this also bounds the
// length of the index.
constexpr std::size_t kMaxFileNameBytes = 63;
// The BER tags of the SNMP types; 64 is 0x40, application tag 0.
constexpr int kInteger = 2;
constexpr int kOctetString = 4;
constexpr int kIpAddress = 64;

// DownloadFile's kinds 0 and 1 select the first two, UploadFile's kinds 1 and 2 the last two.
enum class Transfer { DownloadImage, DownloadFile, UploadFile, UploadConfig };

// The file name as a variable-length OCTET STRING index: ".len.b1.b2...".
std::string FileNameIndex(const char* fileName) {
  // "ab" gives ".2.97.98"; the leading length tells where the name ends.
  std::size_t length = std::strlen(fileName);
  std::string index = "." + std::to_string(length);
  // Without the cast, a byte above 127 would come out negative where char is signed: 0xE9 must
  // give 233, not -23.
  for (std::size_t i = 0; i < length; ++i)
    index += "." + std::to_string(static_cast<unsigned char>(fileName[i]));
  return index;
}

// The SETs that start a transfer, one request each; `station` is L, `name` is X.
std::vector<std::vector<RadioWrite>> TransferWrites(Transfer transfer, int family, int index,
                                                    const std::string& station,
                                                    const char* fileName) {
  std::string at = "." + station + FileNameIndex(fileName);
  bool first = family == kFamily1;
  switch (transfer) {
    case Transfer::DownloadImage:
      return {{{(first ? E(".1.1.1.1.1.14.1.1.3") : E(".5.4.1.1.1.3")) + at, kInteger, "1"}}};
    case Transfer::DownloadFile:
      // The one case that uses the caller's `index`.
      if (first)
        return {{{E(".1.1.1.1.1.18.1.1.4") + at + "." + std::to_string(index), kInteger, "1"}}};
      return {{{E(".5.4.2.2.1.3") + at, kInteger, "1"}}};
    case Transfer::UploadFile:
      if (first) return {{{E(".1.1.1.1.1.18.1.1.4") + at + ".1", kInteger, "0"}}};
      // Same object and index as the download for these families; only the value differs, 2
      // instead of 1.
      return {{{E(".5.4.2.2.1.3") + at, kInteger, "2"}}};
    case Transfer::UploadConfig:
      if (first) return {{{E(".1.1.1.1.1.17.1.1.3") + at, kInteger, "0"}}};
      // Station and name are values here, not part of the index, so they go out first; the second
      // request follows only if that write succeeded.
      return {{{E(".5.3.2.0"), kIpAddress, station}, {E(".5.3.3.0"), kOctetString, fileName}},
              {{E(".5.3.5.0"), kInteger, "1"}}};
  }
  // A new Transfer without a case would end here with no requests, and StartTransfer would then
  // report success.
  return {};
}

int StartTransfer(Transfer transfer, const char* address, int family, const char* fileName,
                  int index, const char* community) {
  if (address == nullptr || fileName == nullptr) return kZarnBadArgument;
  if (family != kFamily1 && family != kFamily2 && family != kFamily7) return kZarnUnknownFamily;
  if (std::strlen(fileName) > kMaxFileNameBytes) return kZarnBadArgument;
  // IsIPReachable writes up to 20 bytes here; the longest dotted address needs 16 with its NUL.
  char station[20] = "";
  // An unanswered echo ends the transfer before any SET, since the station address would be
  // unknown.
  int result = IsIPReachable(address, nullptr, RadioTimeoutMs(), kRadioAttempts, station);
  if (result != kZarnSuccess) return result;
  for (const auto& request : TransferWrites(transfer, family, index, station, fileName)) {
    result = WriteRadioObjects(address, request, community);
    // Earlier writes are not undone when a later one fails.
    if (result != kZarnSuccess) return result;
  }
  return result;
}

}  // namespace

int DownloadFile(int kind, const char* address, int family, const char* fileName, int index,
                 const char* community) {
  if (kind != 0 && kind != 1) return kZarnUnknownFamily;
  return StartTransfer(kind == 0 ? Transfer::DownloadImage : Transfer::DownloadFile, address,
                       family, fileName, index, community);
}

int UploadFile(int kind, const char* address, int family, const char* fileName,
               const char* community) {
  if (kind != 1 && kind != 2) return kZarnUnknownFamily;
  // No upload reads the index, hence the 0.
  return StartTransfer(kind == 1 ? Transfer::UploadFile : Transfer::UploadConfig, address, family,
                       fileName, 0, community);
}

}  // namespace cvd::radio
