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

}  // namespace

bool DesktopMailer::send(const MailReport& report) {
  Library library(suite::OpenProgramLibrary(mailLibrary_, kMailLibraryFile));
  if (library) {
    using SettingsFn = int (*)(char*, char*);
    using SendFn = int (*)(const char*, const char*, const char*, const char*, const char*);
    auto settings = reinterpret_cast<SettingsFn>(dlsym(library.get(), "fnGetDefaultMailSettings"));
    auto sendMail = reinterpret_cast<SendFn>(dlsym(library.get(), "fnSendQwMail"));
    char from[mail::kMailSettingBytes + 1] = {};
    char server[mail::kMailSettingBytes + 1] = {};
    if (settings != nullptr && sendMail != nullptr && settings(from, server) == mail::kMailSent)
      return sendMail(from, report.to.c_str(), report.body.c_str(), server,
                      report.subject.c_str()) == mail::kMailSent;
  }
  std::vector<std::string> argv{kMailComposer,  "--utf8", "--subject",
                                report.subject, "--body", report.body};
  for (const auto& file : report.attachments) {
    argv.push_back("--attach");
    argv.push_back(file.string());
  }
  argv.push_back(report.to);
  return launcher_.startDetached(argv, {}) == 0;
}

}  // namespace cvd::support
