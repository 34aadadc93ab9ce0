/*
 * Passes the arguments, without the program name, to RunKxsc and returns its exit code.
 */
#include <iostream>

#include "platform/kxsc/kxsc_command.h"

int main(int argc, char** argv) {
  return cvd::kxsc::RunKxsc(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
