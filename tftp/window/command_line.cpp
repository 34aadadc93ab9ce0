#include "tftp/window/command_line.h"

namespace cvd::tftp {

void CTftpCommandLineInfo::ParseParam(const std::string& param, bool isFlag, bool /*isLast*/) {
  if (isFlag) {
    // A later folder flag given before the value takes the earlier one's place; other flags
    // leave a pending folder waiting.
    if (param == "in") {
      awaiting_ = Folder::Incoming;
    } else if (param == "out") {
      awaiting_ = Folder::Outgoing;
    } else if (param == "log") {
      awaiting_ = Folder::Log;
    } else if (param == "over") {
      overwriteGiven = true;
    }
    return;
  }
  switch (awaiting_) {
    case Folder::Incoming:
      incoming = param;
      break;
    case Folder::Outgoing:
      outgoing = param;
      break;
    case Folder::Log:
      log = param;
      break;
    case Folder::None:
      if (overwriteGiven && (param == "0" || param == "1")) overwrite = param == "1" ? 1 : 0;
      return;
  }
  awaiting_ = Folder::None;
}

namespace {

// "-" always starts a flag. "/" starts one only in front of a flag name this program knows:
// a folder here is an absolute path that begins with "/" itself, so "/in /srv/up" names the
// folder /srv/up. An unknown "/word" ends up ignored either way.
bool IsFlag(const std::string& param) {
  if (param.empty()) return false;
  if (param[0] == '-') return true;
  if (param[0] != '/') return false;
  std::string name = param.substr(1);
  return name == "in" || name == "out" || name == "log" || name == "over";
}

}  // namespace

void CTftpCommandLineInfo::ParseCommandLine(const std::vector<std::string>& params) {
  for (size_t i = 0; i < params.size(); ++i) {
    const std::string& param = params[i];
    bool isFlag = IsFlag(param);
    ParseParam(isFlag ? param.substr(1) : param, isFlag, i + 1 == params.size());
  }
}

}  // namespace cvd::tftp
