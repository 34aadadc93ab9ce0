// sinkhost: runs the receiver of libtrapsink.so with the settings of the registry (see
// sink_host.h). It takes no arguments and writes nothing to a terminal.
#include "net_send.h"
#include "sink_host.h"
#include "trapsink_exports.h"

int main() {
  cvd::services::HostPeers peers;
  peers.setKxwDbInfo = QwrxSetKxwDbInfo;
  peers.setArchive = QwrxSetArchive;
  peers.startRxer = QwrxStartRxer;
  peers.netSend = cvd::netsend::SendNetMessage;
  return cvd::services::RunSinkHost(peers);
}
