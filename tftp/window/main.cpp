// zarntftp: the TFTP server as a window. Serves the outgoing folder to clients that read and
// takes files into the incoming folder from clients that write, on UDP port 69, with its
// sessions, log and settings on three pages.
//
//   zarntftp [/in FOLDER] [/out FOLDER] [/log FOLDER] [/over 0|1]
#include <QApplication>
#include <QFileDialog>
#include <QIcon>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "tftp/window/about_dlg.h"
#include "tftp/window/command_line.h"
#include "tftp/window/main_frame.h"
#include "tftp/window/tftp_settings.h"
#include "ui/widgets/services.h"
#include "ui/widgets/single_instance.h"

int main(int argc, char** argv) {
  // The command line as given, before Qt takes its own options out of it.
  std::vector<std::string> params(argv + 1, argv + argc);
  QApplication app(argc, argv);
  cvd::ui::StandardServices services;
  // One window per user: a second one could not serve port 69 beside the first.
  cvd::ui::SingleInstance instance("zarntftp");
  if (!cvd::ui::ClaimOrActivatePrevious(
          instance, services.services().prompt,
          {cvd::tftp::kProgramTitle, cvd::ui::AlreadyRunningText(cvd::tftp::kProgramTitle),
           cvd::ui::Icon::Warning}))
    return 0;
  cvd::tftp::CTftpCommandLineInfo commandLine;
  commandLine.ParseCommandLine(params);

  cvd::reg::Registry& registry = cvd::reg::Registry::Machine();
  cvd::tftp::TftpSettings settings =
      cvd::tftp::LoadSettings(registry, commandLine, cvd::tftp::DefaultFolder());

  QWidget* owner = nullptr;
  auto picker = [&owner](const std::string& prompt) -> std::optional<std::string> {
    QString folder = QFileDialog::getExistingDirectory(owner, QString::fromStdString(prompt), "/");
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
  };
  const std::string helpFile =
      (QCoreApplication::applicationDirPath() + "/zarntftp.htm").toStdString();
  cvd::tftp::CMainFrame frame(services.services(), settings, picker, helpFile);
  owner = &frame;
  frame.setWindowIcon(QIcon(cvd::tftp::kProgramImage));
  instance.onActivate([&frame] { return cvd::ui::ShowInFront(frame); });
  frame.show();
  const int result = app.exec();
  cvd::tftp::SaveSettings(registry, frame.settings());
  return result;
}
