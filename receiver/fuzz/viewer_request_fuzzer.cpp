// Fuzz target of the viewers' registration requests: the input is one datagram as the
// registration listener receives it, read and then applied to an empty viewer table the way
// the listener applies it, for a viewer on this computer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "receiver/viewers/viewer_access.h"
#include "receiver/viewers/viewer_request.h"
#include "receiver/viewers/viewer_table.h"
#include "snmp/snmp_ip_address.h"

namespace {

using namespace cvd::receiver;

constexpr int kOwnTrapPort = 162;

ViewerTable& Table() {
  static ViewerTable table(ViewerAccess("", [](const cvd::snmp::SnmpIpAddress&) { return true; }),
                           std::vector<int>{kOwnTrapPort});
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int port = -1;
  const int kind = ParseViewerRequest(text, port);
  if (port < 0 || port > 65535) __builtin_trap();
  if (kind != kRequestOther && kind != kRequestConnect && kind != kRequestDisconnect) {
    __builtin_trap();
  }

  ViewerTable& table = Table();
  table.clear();
  const cvd::snmp::SnmpIpAddress sender{{127, 0, 0, 1}};
  if (kind == kRequestConnect) {
    // A viewer on this computer gets any port but the receiver's own trap port, and then holds
    // exactly one slot.
    const bool added = table.add(sender, port, 0);
    if (added != (port != kOwnTrapPort)) __builtin_trap();
    if (added != table.find(sender, port, 0) || table.active().size() != (added ? 1u : 0u)) {
      __builtin_trap();
    }
  } else if (kind == kRequestDisconnect) {
    // A disconnect frees the slot its connect with the same port took.
    if (!table.add(sender, port == kOwnTrapPort ? 0 : port, 0)) __builtin_trap();
    table.remove(sender, port == kOwnTrapPort ? 0 : port);
    if (!table.active().empty()) __builtin_trap();
  }
  return 0;
}
