#include <strings.h>

#include <iostream>

#include "platform/reg/reg_command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // A query reads the store alone: it makes nothing and writes nothing there.
  if (!args.empty() && strcasecmp(args[0].c_str(), "query") == 0) {
    auto store = cvd::reg::Registry::OpenToRead(cvd::reg::Registry::DefaultRoot());
    return cvd::regtool::RunReg(args, store, std::cout, std::cerr);
  }
  return cvd::regtool::RunReg(args, cvd::reg::Registry::Machine(), std::cout, std::cerr);
}
