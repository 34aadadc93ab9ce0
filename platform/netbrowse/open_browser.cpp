/*
 * Chooses between map and live probe from the environment, once per call.
 */
#include <cstdlib>

#include "platform/netbrowse/map_browser.h"
#include "platform/netbrowse/network_browser.h"
#include "platform/netbrowse/probe_browser.h"

namespace cvd::netbrowse {

long OpenNetworkBrowser(std::unique_ptr<NetworkBrowser>& out, std::string& problem) {
  const char* mapFile = std::getenv(kMapVariable);
  // A variable set to nothing counts as unset.
  if (!mapFile || !*mapFile) {
    out = std::make_unique<ProbeBrowser>();
    return kSuccess;
  }
  NetworkMap map;
  // On failure `out` keeps its previous content; there is no fall-back to the probe.
  if (!LoadNetworkMap(mapFile, map, problem)) return kErrorNoNetwork;
  out = std::make_unique<MapBrowser>(std::move(map));
  return kSuccess;
}

}  // namespace cvd::netbrowse
