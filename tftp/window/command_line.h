// The TFTP window's command line: "in", "out" and "log" name the incoming, outgoing and log
// folders, "over" sets whether a write request may replace a file. A parameter that begins
// with "-" is a flag, and so is "/" in front of one of those four names (a "/" in front of
// anything else is a path); flag names compare with case ("/IN" is not "/in").
//
//   zarntftp /in /srv/up -out /srv/down /over 0
#pragma once

#include <string>
#include <vector>

namespace cvd::tftp {

class CTftpCommandLineInfo {
 public:
  // Takes one parameter after the program name; a flag comes without its "/" or "-".
  void ParseParam(const std::string& param, bool isFlag, bool isLast);
  // Splits the parameters into flags and values and hands each to ParseParam.
  void ParseCommandLine(const std::vector<std::string>& params);

  // Empty when not given.
  std::string incoming;
  std::string outgoing;
  std::string log;
  // Whether "over" was given, and the last "0" or "1" that followed it (0 without one).
  bool overwriteGiven = false;
  int overwrite = 0;

 private:
  enum class Folder { None, Incoming, Outgoing, Log };
  Folder awaiting_ = Folder::None;
};

}  // namespace cvd::tftp
