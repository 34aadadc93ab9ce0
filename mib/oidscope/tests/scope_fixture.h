// A program folder of its own for each case: mosy beside the store, the IETF base modules as
// mosy's only MIB folder, a registry of its own, and liboidforge.so bound by name afresh (so
// every case starts with no store in memory). Shared by the logic's and the window's tests.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "testsupport/temp_dir.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/doubles/temp_registry.h"

namespace cvd::oidscope::testing {

namespace fs = std::filesystem;
using ui::Answer;
using ui::Buttons;
using ui::Icon;
using ui::Message;

// Local time is UTC while it lives; the zone the process had comes back afterwards.
class UtcZone {
 public:
  UtcZone() : zone_(std::in_place, "TZ", "UTC") { tzset(); }
  ~UtcZone() {
    zone_.reset();
    tzset();
  }

 private:
  std::optional<cvd::testing::ScopedEnv> zone_;
};

// A module with a scalar and a notification.
inline constexpr char kScopeMib[] = R"(CVD-SCOPE-MIB DEFINITIONS ::= BEGIN
IMPORTS MODULE-IDENTITY, OBJECT-TYPE, NOTIFICATION-TYPE, Integer32, enterprises
            FROM SNMPv2-SMI;

cvdScope MODULE-IDENTITY
    LAST-UPDATED "202612140000Z"
    ORGANIZATION "Test"
    CONTACT-INFO "Test"
    DESCRIPTION "The window's test module."
    ::= { enterprises 32473 90 }

cvdScopeObjects OBJECT IDENTIFIER ::= { cvdScope 1 }
cvdScopeEvents OBJECT IDENTIFIER ::= { cvdScope 0 }

cvdScopeLevel OBJECT-TYPE
    SYNTAX Integer32
    MAX-ACCESS read-only
    STATUS current
    DESCRIPTION "How high the level stands."
    ::= { cvdScopeObjects 1 }

cvdScopeAlarm NOTIFICATION-TYPE
    OBJECTS { cvdScopeLevel }
    STATUS current
    DESCRIPTION "The level passed its mark."
    ::= { cvdScopeEvents 1 }

END
)";

// mosy as the program folder holds it, except that for a MIB file named "*broken*" it adds
// to the definitions a value of a node that no module defines: the store's compiler then
// refuses the module. (mosy itself never writes such a file.)
inline std::string BreakingMosy() {
  return std::string("#!/bin/sh\n\"") + MOSY_PROGRAM +
         "\" \"$@\" || exit $?\ncase \"$1\" in *broken*) echo '%ev cvdScopeNowhere lost 1' "
         ">>mymibs.def ;; esac\n";
}

class ScopeFolder {
 public:
  ScopeFolder() {
    std::ofstream(folder() / "mosy") << BreakingMosy();
    fs::permissions(folder() / "mosy", fs::perms::owner_all);
  }
  // mosy runs make the program folder the current folder; the next case must not stand in a
  // folder that is gone.
  ~ScopeFolder() { fs::current_path(saved_); }

  const fs::path& folder() const { return dir_.path(); }
  fs::path store() const { return folder() / "mymibs.bin"; }

  // A MIB file outside the program folder.
  std::string write(const std::string& name, const std::string& text) const {
    fs::create_directories(mibs_.path());
    fs::path file = mibs_.path() / name;
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }
  static std::string Base(const std::string& module) {
    return (fs::path(IETF_MIB_DIR) / (module + ".mib")).string();
  }
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static Message Proceed(const std::string& file) {
    return {"Proceed?", "Do you want to compile '" + file + "'", Icon::Question, Buttons::YesNo};
  }
  static Message Recompile(const std::string& module) {
    return {"Mib Compiler",
            "Mib '" + module + "' already exists. Do you want to recompile this file.",
            Icon::Question, Buttons::YesNo};
  }
  static Message Restart() {
    return {"Restart Services",
            "Dependent services need to be restarted for MIBs to be applied.\rDo you want to do "
            "this now?",
            Icon::Question, Buttons::YesNo};
  }
  // Help > Contents: its lines joined by carriage returns.
  static std::string HelpText() {
    const char* const lines[] = {
        "Mib Compiler",
        "INTRODUCTION",
        "Compile SNMP MIBs.",
        "",
        "USAGE",
        "Use the 'New' toolbar button or [File | New] to select the Mib file to compile.",
        "Use the 'Save' toolbar button or [File | Save] to save the added Mibs to disk.",
        "Use the 'Find' toolbar button or [Tools] to search for Module Names, Oids, Identifiers "
        "or Trap Names.",
        "Use [View] or the keyboard shortcuts 'Ctrl + M' and 'Ctrl + T' to switch between "
        "modules and traps.",
        "",
        "FEATURES",
        "Double clicking on a node under details displays it's information.",
        "You can compile multiple Mibs, in a single session, without the need to save after "
        "every compile.",
        "",
        "",
        "Please route your queries to the contact address given in the 'About' box.",
    };
    std::string text;
    for (const char* line : lines) text += (text.empty() ? "" : "\r") + std::string(line);
    return text;
  }
  static Message SaveAndExit() {
    return {"Save?",
            "You have made changes (compiled or deleted MIB(s)) after the last save "
            "operation.\rDo you want to save and exit?",
            Icon::Question, Buttons::YesNo};
  }

 private:
  ui::testing::TempRegistry registry_;  // CVD_ROOT: the service manager's too
  cvd::testing::TempDir dir_;
  cvd::testing::TempDir mibs_;
  cvd::testing::ScopedEnv ietf_{"CVD_IETF_MIB_DIR", IETF_MIB_DIR};
  cvd::testing::ScopedEnv user_{"CVD_MIBDIRS", ""};
  fs::path saved_ = fs::current_path();

 public:
  const ui::testing::TempRegistry& registry() const { return registry_; }
};

}  // namespace cvd::oidscope::testing
