// Hands a finished problem report to mail. With a default mail account (the one the mail
// library reads for the user) the report goes straight out through libcvdMail.so; without
// one it is handed to the desktop's mail composer (xdg-email) with the log files attached,
// for the user to review and send.
#pragma once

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

class ReportMailer {
 public:
  virtual ~ReportMailer() = default;
  // False when the report could not be handed to any mail route.
  virtual bool send(const MailReport& report) = 0;
};

inline constexpr const char* kMailLibraryFile = "libcvdMail.so";
inline constexpr const char* kMailComposer = "xdg-email";

class DesktopMailer : public ReportMailer {
 public:
  // `mailLibrary`: the mail library's file; empty: libcvdMail.so beside the program, else
  // the one on the loader's search path.
  DesktopMailer(ui::Launcher& launcher, std::filesystem::path mailLibrary = {})
      : launcher_(launcher), mailLibrary_(std::move(mailLibrary)) {}
  bool send(const MailReport& report) override;

 private:
  ui::Launcher& launcher_;
  std::filesystem::path mailLibrary_;
};

}  // namespace cvd::support
