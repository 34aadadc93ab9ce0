#include "suite/support/report_mailer.h"

#include <dlfcn.h>

#include <memory>

#include "libs/mail/mail_api.h"
#include "suite/common/program_library.h"
#include "ui/desktop_opener.h"

namespace cvd::support {
namespace {

struct LibraryCloser {
  void operator()(void* handle) const { dlclose(handle); }
};
using Library = std::unique_ptr<void, LibraryCloser>;

// The report's text with bare LF line ends: the composer writes a mail's line ends itself, and
// turns each LF into CR LF, so a CR LF it is given would come out as CR CR LF.
std::string LfLines(const std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines += '\n';
    } else {
      lines += text[i];
    }
  }
  return lines;
}

}  // namespace

MailOutcome DesktopMailer::send(const MailReport& report) {
  MailOutcome composed = compose(report);
  if (composed.route != MailOutcome::Route::NoRoute) return composed;
  MailOutcome direct = sendDirectly(report);
  if (direct.route == MailOutcome::Route::NoRoute)
    direct.detail = composed.detail + "\r" + direct.detail;
  return direct;
}

MailOutcome DesktopMailer::compose(const MailReport& report) {
  std::vector<std::string> argv{composer_,      "--utf8", "--subject",
                                report.subject, "--body", LfLines(report.body)};
  for (const auto& file : report.attachments) {
    argv.push_back("--attach");
    argv.push_back(file.string());
  }
  argv.push_back(report.to);
  MailOutcome outcome;
  // xdg-email hands the mail to the desktop's mail program and ends; one that stays (a mail
  // program started in front, a browser with the mailto link) has the report too. A composer
  // that is not installed (or cannot run), or that finds no mail program, is no composer.
  const ui::HandOff result = launcher_.handOff(argv, {}, pump_, composerWait_);
  if (!result.failed()) {
    outcome.route = MailOutcome::Route::Composer;
    return outcome;
  }
  outcome.detail = ui::WhyNotOpened(result, ui::Opening::Mail, composer_);
  if (result.startResult == 0 && result.exitCode != ui::kNoHandlerExit)
    outcome.route = MailOutcome::Route::ComposerFailed;
  return outcome;
}

MailOutcome DesktopMailer::sendDirectly(const MailReport& report) {
  MailOutcome outcome;
  Library library(suite::OpenProgramLibrary(mailLibrary_, kMailLibraryFile));
  using SettingsFn = int (*)(char*, char*);
  using SendFn = int (*)(const char*, const char*, const char*, const char*, const char*);
  SettingsFn settings = nullptr;
  SendFn sendMail = nullptr;
  if (library) {
    settings = reinterpret_cast<SettingsFn>(dlsym(library.get(), "fnGetDefaultMailSettings"));
    sendMail = reinterpret_cast<SendFn>(dlsym(library.get(), "fnSendQwMail"));
  }
  if (settings == nullptr || sendMail == nullptr) {
    outcome.detail = std::string("Nor could the mail library ") + kMailLibraryFile +
                     " be loaded to send it through the default mail account.";
    return outcome;
  }
  char from[mail::kMailSettingBytes + 1] = {};
  char server[mail::kMailSettingBytes + 1] = {};
  if (settings(from, server) != mail::kMailSent) {
    outcome.detail = "Nor is there a default mail account to send it through.";
    return outcome;
  }
  outcome.server = server;
  switch (sendMail(from, report.to.c_str(), report.body.c_str(), server, report.subject.c_str())) {
    case mail::kMailSent:
    case mail::kMailQuitFailed:  // the server took the message; only its goodbye was missing
      outcome.route = MailOutcome::Route::Sent;
      break;
    case mail::kMailNotConnected:
      outcome.route = MailOutcome::Route::ServerUnreachable;
      break;
    default:
      outcome.route = MailOutcome::Route::ServerRefused;
      break;
  }
  return outcome;
}

}  // namespace cvd::support
