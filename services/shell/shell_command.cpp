/*
 * Turns the shell's argument words into a ShellCommand. The word count is checked first, then the
 * verb, and only an extended install goes on to read options and a target. No words at all leave
 * the default, which runs the service.
 */
#include "services/shell/shell_command.h"

#include <strings.h>

namespace cvd::services {
namespace {

bool IsVerb(const std::string& word) { return !word.empty() && (word[0] == '-' || word[0] == '/'); }
// Unlike a verb, an option cannot start with "/", so an absolute path is taken as the target.
bool IsOption(const std::string& word) { return !word.empty() && word[0] == '-'; }

bool Same(const std::string& word, const char* name) { return strcasecmp(word.c_str(), name) == 0; }

ShellVerb VerbOf(const std::string& word) {
  // Needs a word that IsVerb accepted: substr(1) throws on an empty string.
  std::string name = word.substr(1);
  if (Same(name, "install")) return ShellVerb::Install;
  if (Same(name, "remove")) return ShellVerb::Remove;
  if (Same(name, "debug")) return ShellVerb::Debug;
  return ShellVerb::Unknown;
}

// bqvshell -install <name> [-auto] [-power] <target>: the third and the fourth word may be
// options; the target follows the last option position that held one.
void ReadInstallOptions(const std::vector<std::string>& args, ShellCommand& command) {
  std::size_t targetAt = 2;
  for (std::size_t at : {std::size_t{2}, std::size_t{3}}) {
    if (at >= args.size() || !IsOption(args[at])) continue;
    std::string option = args[at].substr(1);
    if (Same(option, "auto")) command.autoStart = true;
    if (Same(option, "power")) command.power = true;
    // An unknown option still moves the target on. With "-install X -auto app" the target is word
    // 3; with "-install X app -power" it would be word 4, which does not exist, so the result is
    // Usage.
    targetAt = at + 1;
  }
  if (targetAt >= args.size()) {
    command.verb = ShellVerb::Usage;
    return;
  }
  command.target = args[targetAt];
}

}  // namespace

ShellCommand ParseShellCommand(ShellKind kind, const std::vector<std::string>& args) {
  ShellCommand command;
  if (args.empty()) return command;
  if (args.size() == 1 || (kind == ShellKind::Plain && args.size() != 2)) {
    command.verb = ShellVerb::Usage;
    return command;
  }
  command.serviceName = args[1];
  // A first word that is not a verb keeps RunService, with the second word as the service name.
  if (!IsVerb(args[0])) return command;
  command.verb = VerbOf(args[0]);
  if (command.verb == ShellVerb::Install && kind == ShellKind::Extended)
    ReadInstallOptions(args, command);
  return command;
}

}  // namespace cvd::services
