#include "suite/support/report_mailer.h"

#include <dlfcn.h>

#include <memory>

#include "libs/mail/mail_api.h"
#include "suite/common/program_library.h"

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
  return sendDirectly(report);
}

MailOutcome DesktopMailer::compose(const MailReport& report) {
  std::vector<std::string> argv{composer_, "--utf8", "--subject", report.subject,
                                "--body",  LfLines(report.body)};
  for (const auto& file : report.attachments) {
    argv.push_back("--attach");
    argv.push_back(file.string());
  }
  argv.push_back(report.to);
  MailOutcome outcome;
  // xdg-email hands the mail to the desktop's mail program and ends; one that stays (a mail
  // program started in front, a browser with the mailto link) has the report too. A composer
  // that is not installed (or cannot run) is no composer.
  const ui::HandOff result = launcher_.handOff(argv, {}, pump_, composerWait_);
  if (result.startResult != 0) return outcome;
  const int code = result.exitCode.value_or(0);
  if (code == 0) {
    outcome.route = MailOutcome::Route::Composer;
  } else if (code != kComposerNoTool) {
    outcome.route = MailOutcome::Route::ComposerFailed;
    outcome.detail = "The mail composer " + std::filesystem::path(composer_).filename().string() +
                     " ended with exit code " + std::to_string(code) + ".";
  }
  return outcome;
}

MailOutcome DesktopMailer::sendDirectly(const MailReport& report) {
  MailOutcome outcome;
  Library library(suite::OpenProgramLibrary(mailLibrary_, kMailLibraryFile));
  if (!library) return outcome;
  using SettingsFn = int (*)(char*, char*);
  using SendFn = int (*)(const char*, const char*, const char*, const char*, const char*);
  auto settings = reinterpret_cast<SettingsFn>(dlsym(library.get(), "fnGetDefaultMailSettings"));
  auto sendMail = reinterpret_cast<SendFn>(dlsym(library.get(), "fnSendQwMail"));
  char from[mail::kMailSettingBytes + 1] = {};
  char server[mail::kMailSettingBytes + 1] = {};
  if (settings == nullptr || sendMail == nullptr || settings(from, server) != mail::kMailSent)
    return outcome;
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
