/*
 * Looks up this machine's name and its IPv4 address for the configuration. The two fields are
 * written only after every step has succeeded, so a failure leaves them unchanged.
 */
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "receiver/core/receiver.h"

namespace cvd::receiver {

int ReadHostIdentity(QwrxConfig& config) {
  char name[256] = {};
  // Passing 255 keeps the last zero of the buffer, so a name cut short still ends.
  if (gethostname(name, 255) != 0 || name[0] == '\0') return kStatusNoDirectory;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) {
    return kStatusHostUnresolved;
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, freeaddrinfo);
  char dotted[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  if (inet_ntop(AF_INET, &address->sin_addr, dotted, sizeof dotted) == nullptr) {
    return kStatusHostUnresolved;
  }
  CopyField(config.hostName, name);
  CopyField(config.hostAddress, dotted);
  return kStatusSuccess;
}

}  // namespace cvd::receiver
