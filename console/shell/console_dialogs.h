// The dialogs of the category, filter and alert subsystems as the main window opens them:
// modal, owned by the main window, nothing set before and nothing read after (each refreshes
// what it changed itself). The program hands the main window the real ones; until then each
// says plainly that it is not available.
#pragma once

#include <string>

#include "console/settings/console_names.h"
#include "ui/prompt.h"

class QWidget;

namespace cvd::console {

class ConsoleDialogs {
 public:
  virtual ~ConsoleDialogs() = default;
  virtual void openCategories(QWidget& owner) = 0;      // frmCategories
  virtual void openCategoryExport(QWidget& owner) = 0;  // frmCatExIm
  virtual void openFilters(QWidget& owner) = 0;         // frmFilters
  virtual void openAlerts(QWidget& owner) = 0;          // frmAlerts
};

class UnavailableConsoleDialogs : public ConsoleDialogs {
 public:
  explicit UnavailableConsoleDialogs(ui::Prompt& prompt) : prompt_(prompt) {}
  void openCategories(QWidget&) override { say("Categories"); }
  void openCategoryExport(QWidget&) override { say("Export Categories"); }
  void openFilters(QWidget&) override { say("Filters"); }
  void openAlerts(QWidget&) override { say("Alerts"); }

 private:
  void say(const std::string& name) {
    prompt_.show({kProgramTitle, "The '" + name + "' dialog is not available in this console yet.",
                  ui::Icon::Information, ui::Buttons::Ok});
  }
  ui::Prompt& prompt_;
};

}  // namespace cvd::console
