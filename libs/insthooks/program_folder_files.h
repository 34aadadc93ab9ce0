// What the suite's programs write at run time in the program folder (P/bin, the install folder
// KxInstallPath and LocalRootDir name), by name: the settings, which an uninstall told to keep
// them keeps, and the logs and work files, which every uninstall takes away. The uninstall hook
// removes them, and the install takes a prefix that holds them (with nothing else of others') as
// the suite's own (install-check). docs/install.md lists them.
#pragma once

#include <string_view>

namespace cvd::insthooks {

struct ProgramFolderFile {
  const char* name;
  bool setting;
};

inline constexpr ProgramFolderFile kProgramFolderFiles[] = {
    // The receiver's settings (the install writes them, the trap console edits them).
    {"trapsink.ini", true},
    // The radio programs' settings, which the user writes beside them.
    {"zarnserver.properties", true},
    // The MIB store the consoles compile, with its backups and its writers' lock (mymibs.undo
    // an earlier version left).
    {"mymibs.bin", true},
    {"mymibs.bin.bak", true},
    {"mymibs.bin.lock", true},
    {"mymibs.bak", true},
    {"mymibs.undo", true},
    // The receiver's log with its rotated copy.
    {"trapsinklog.txt", false},
    {"trapsinklog.txt.bak", false},
    // The MIB compiler's work files (mosy's definitions and log, the windows' dumps).
    {"mymibs.def", false},
    {"mymibs.def.lock", false},
    {"mymibs.err", false},
    {"mymibs.out", false},
    {"traps.out", false},
    // The trap console's print file and debug log.
    {"WindowPrint.txt", false},
    {"KxConsole.Log", false},
    // The network-inventory library's log in the suite console's and the explorer's folder.
    {"cvdLog.txt", false},
    {"cvdLog.bak", false},
    // The radio programs' logs, each with the copy it is moved aside to.
    {"ZarnNetMonLog.txt", false},
    {"ZarnNetMonLog-old.txt", false},
    {"ZarnBrivoltPDCLog.txt", false},
    {"ZarnBrivoltPDCLog-old.txt", false},
    {"ZarncmdLog.txt", false},
    {"ZarncmdLog-old.txt", false},
};

// The entry of `name`, or nullptr where the suite's programs write no file of that name there.
inline const ProgramFolderFile* FindProgramFolderFile(std::string_view name) {
  for (const auto& file : kProgramFolderFiles)
    if (name == file.name) return &file;
  return nullptr;
}

}  // namespace cvd::insthooks
