// Hands a finished problem report to mail. The desktop's mail composer (xdg-email) gets it
// first, with the log files attached, for the user to review and send, as the mail's own text
// asks. Only where the desktop has no composer does it go straight out, through libcvdMail.so
// by the user's default mail account, without its log files (the library sends plain text).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/launcher.h"

namespace cvd::support {

struct MailReport {
  std::string to;
  std::string subject;
  std::string body;
  std::vector<std::filesystem::path> attachments;
};

// Where a report went, or why it went nowhere.
struct MailOutcome {
  enum class Route {
    Composer,           // handed to the desktop's composer
    Sent,               // sent through the mail server of the default account
    NoRoute,            // no composer, and no default account (or no mail library)
    ComposerFailed,     // the composer is there but could not take the report
    ServerRefused,      // the mail server did not accept the report
    ServerUnreachable,  // the mail server could not be reached
  };
  Route route = Route::NoRoute;
  std::string server;  // the mail server of a direct send
  // Why neither route took the report (NoRoute) or why the composer could not (ComposerFailed):
  // what failed and what to install, its lines separated by CR as a message box's are.
  std::string detail;
};

class ReportMailer {
 public:
  virtual ~ReportMailer() = default;
  virtual MailOutcome send(const MailReport& report) = 0;
};

inline constexpr const char* kMailLibraryFile = "libcvdMail.so";

class DesktopMailer : public ReportMailer {
 public:
  // `launcher` hands the report to `composer`, the desktop's composer (a name without a
  // folder is looked for along PATH, as the desktop's opener is); `mailLibrary`: the mail
  // library's file (empty: libcvdMail.so beside the program, else the one on the loader's
  // search path); `pump` keeps the window painting while the composer starts.
  explicit DesktopMailer(ui::Launcher& launcher, std::string composer = ui::kMailComposer,
                         std::filesystem::path mailLibrary = {}, ui::Pump pump = {},
                         std::chrono::milliseconds composerWait = std::chrono::seconds(20))
      : launcher_(launcher),
        composer_(std::move(composer)),
        mailLibrary_(std::move(mailLibrary)),
        pump_(std::move(pump)),
        composerWait_(composerWait) {}
  MailOutcome send(const MailReport& report) override;

 private:
  // The composer's outcome; NoRoute when the desktop has none (xdg-email missing, or finding
  // no mail program).
  MailOutcome compose(const MailReport& report);
  MailOutcome sendDirectly(const MailReport& report);

  ui::Launcher& launcher_;
  std::string composer_;
  std::filesystem::path mailLibrary_;
  ui::Pump pump_;
  std::chrono::milliseconds composerWait_;
};

}  // namespace cvd::support
