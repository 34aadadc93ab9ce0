// netsend <destination> <message>: records a network message for the user of this machine,
// in $CVD_ROOT/netsend/messages.txt (one log entry each) and in the system log.
#include <syslog.h>
#include <unistd.h>

#include <iostream>

#include "platform/logentry/log_entry.h"
#include "platform/netsend/net_send.h"
#include "platform/registry/registry.h"

int main(int argc, char** argv) {
  if (argc != 3 || !*argv[1]) {
    std::cerr << "Usage: netsend <destination> <message>\n";
    return 1;
  }
  std::string destination = argv[1], text = argv[2];
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) std::snprintf(host, sizeof host, "localhost");
  std::string entry =
      "Message from " + std::string(host) + " to " + destination + "\n" + text + "\n";
  syslog(LOG_USER | LOG_NOTICE, "net send to %s: %s", destination.c_str(), text.c_str());
  auto file = cvd::netsend::MessageFile(cvd::reg::Registry::DefaultRoot());
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (!cvd::AppendLogEntry(file, entry)) {
    std::cerr << "netsend: cannot write " << file << "\n";
    return 2;
  }
  return 0;
}
