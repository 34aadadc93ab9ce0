// kxsc: the service control manager from the command line, in the manner of Windows' sc.
//   kxsc create <name> binPath= <command line> [start= demand|auto|disabled] [DisplayName= <text>]
//   kxsc config <name> [binPath= <command line>] [start= ...] [DisplayName= <text>]
//   kxsc start <name> [arguments...]
//   kxsc stop <name> [wait= <seconds>]     (waits until stopped, 30 seconds unless given)
//   kxsc query <name>
//   kxsc delete <name>
//   kxsc boot        starts every service whose start type is auto (as at the machine's start)
//   kxsc shutdown    stops every service that runs (as at the machine's shutdown)
//   kxsc admins      prints the administrators' group: who besides root may create, start,
//                    stop and delete services; exit code 0 when the user running it is one
// Exit code 0 on success, 1 when the call failed (the Win32 error is printed), 2 on a usage
// error.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cvd::kxsc {

int RunKxsc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cvd::kxsc
