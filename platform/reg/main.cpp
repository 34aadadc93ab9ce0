#include <iostream>

#include "platform/reg/reg_command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return cvd::regtool::RunReg(args, cvd::reg::Registry::Machine(), std::cout, std::cerr);
}
