/*
 * Turns the rows of a trap list into one text, saves it to a file and opens that file in a viewer.
 * Printable drives the run: it shows the busy text, has PrintFileText build everything in memory,
 * writes the result and starts the viewer only if the write succeeded. A failure is kept until the
 * busy display has been cleared, and then told in a message box.
 */
#include "console/views/trap_print.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "console/settings/console_names.h"
#include "console/traps/trap_text.h"
#include "ui/desktop_opener.h"

namespace cvd::console {

namespace {

constexpr const char* kTitlePrefix = "Kestrion - ";
constexpr const char* kRule = "========================================";
constexpr const char* kSeparator = "----------------------------------------";
constexpr const char* kLineEnd = "\r\n";

}  // namespace

std::string TextViewer() {
  const char* configured = std::getenv(kTextViewerVariable);
  // A variable that is set but empty counts as unset, so the default viewer is used.
  return configured && *configured ? configured : kDefaultTextViewer;
}

std::string PrintFileText(const std::string& caption, const std::string& generatedOn,
                          const std::deque<TrapRow>& rows, const traps::TrapCaches& caches) {
  std::string text;
  auto line = [&text](const std::string& content) { text += content + kLineEnd; };
  line(kTitlePrefix + caption);
  line("Generated On: " + generatedOn);
  line("");
  line(kRule);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TrapRow& row = rows[i];
    line("");
    line("Date & Time:\t\t" + row.DateTime);
    line("Source:\t\t\t" + row.SourceName);
    line("IP Address:\t\t" + row.SourceIP);
    // The severity comes from the icon: icon 3 and its annotated twin 9 both give 2 (3 - 1, and 9
    // - 1 - 6).
    line(std::string("Severity:\t\t") + traps::SeverityName(row.severity()));
    line(std::string("Generic:\t\t") + traps::GenericTrapName(row.Generic));
    line("Enterprise:\t\t" + caches.EnterpriseNameFromCache(row.TrapName));
    line("Trap Name:\t\t" + row.TrapName);
    line("Variable Binds:\t\t" + row.VarBinds);
    line("More Information:\t" + row.TrapDescription);
    line("User Notes:\t\t" + row.TrapNotes);
    // Separators stand only between rows: three rows get two, one row gets none.
    if (i + 1 < rows.size()) {
      line("");
      line(kSeparator);
    }
  }
  line("");
  line(kRule);
  return text;
}

void Printable(const std::string& caption, const std::deque<TrapRow>& rows, const PrintSeams& s) {
  s.busy.showBusy(kGeneratingText);
  std::filesystem::path file = std::filesystem::path(s.context.gInstallPath) / kPrintFileName;
  std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(s.clock.now().time_since_epoch()).count();
  std::string text = PrintFileText(caption, traps::LocalDateTimeText(now, s.context.gTimeZoneBias),
                                   rows, s.caches);
  bool written = false;
  {
    // Binary mode keeps each CR LF as built, and trunc drops the earlier print. The enclosing
    // block closes the stream before the viewer opens the file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // The flush forces buffered text out here, so a write that fails late still counts as a
    // failure.
    written =
        out && out.write(text.data(), static_cast<std::streamsize>(text.size())) && out.flush();
  }
  std::optional<std::string> why;
  if (written)
    why = ui::OpenWithDesktop(s.launcher, file.string(), ui::Opening::TextFile, s.pump, s.viewer);
  s.busy.showFree();
  if (!written) {
    s.prompt.show({kProgramTitle, "Could not write the file \"" + file.string() + "\".",
                   ui::Icon::Warning, ui::Buttons::Ok});
    return;
  }
  if (why)
    s.prompt.show({kProgramTitle,
                   "Could not load '" + s.viewer + "'. Please open the file \"" + file.string() +
                       "\" in a text editor.\r" + *why,
                   ui::Icon::Warning, ui::Buttons::Ok});
}

}  // namespace cvd::console
