// ZarnBrivoltPDC: one collection from the Brivolt gateway named on the command line, with
// one run per station at a time. Settings come from zarnserver.properties beside the program;
// ZarnBrivoltPDCLog.txt there holds this run's lines only.
#pragma once

#include <cstdio>

namespace cvd::radio {

// argv[0] names the program's folder, argv[1] the gateway (dotted IPv4 text). Exit codes:
// 0 success; 3 start failure, exception, failed walk or ODBC error while storing; 4, 11, 12
// failed connection; 8 another run is going on; 10 no gateway; 15 gateway not dotted IPv4.
int RunBrivoltPDC(int argc, char** argv, std::FILE* errors = stderr);

}  // namespace cvd::radio
