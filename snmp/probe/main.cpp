/*
 * Runs the probe and exits with its result; an invalid_argument, whether from parsing or from the
 * run, prints its message with the usage and exits with 2.
 */
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "snmp/probe/probe_command.h"

int main(int argc, char** argv) {
  using namespace cvd::snmp::probe;
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return RunProbe(ParseProbeCommand(args), std::cout, std::cerr);
  } catch (const std::invalid_argument& error) {
    std::cerr << "snmpprobe: " << error.what() << "\n" << kProbeUsage;
    return 2;
  }
}
