// oidscope, the MIB compiler window: compiles MIB module files into the compiled MIB store of
// the trap manager's install folder, saves it for the receiver, and lists and searches its
// modules, nodes and traps.
#include <QApplication>
#include <QIcon>
#include <filesystem>

#include "mib/oidscope/frm_main.h"
#include "mib/oidscope/oidforge_library.h"
#include "mib/oidscope/program_folder.h"
#include "mib/oidscope/scope_texts.h"
#include "ui/widgets/single_instance.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(cvd::oidscope::kProgramTitle);
  QApplication::setWindowIcon(QIcon(":/oidscope/find.png"));
  cvd::ui::StandardServices standard;
  cvd::ui::Services services = standard.services();
  // One window per user: two windows would each save the store over the other's modules.
  cvd::ui::SingleInstance instance("oidscope");
  if (!cvd::ui::ClaimOrActivatePrevious(
          instance, services.prompt,
          {cvd::oidscope::kProgramTitle, cvd::ui::AlreadyRunningText(cvd::oidscope::kProgramTitle),
           cvd::ui::Icon::Warning}))
    return 0;
  cvd::reg::Registry registry = cvd::reg::Registry::Machine();
  std::filesystem::path executable = QCoreApplication::applicationFilePath().toStdString();
  cvd::oidscope::BoundOidForge library(services.prompt);
  cvd::oidscope::FrmMain window(services, library, registry,
                                cvd::oidscope::ProgramFolder(registry, executable));
  instance.onActivate([&window] { return cvd::ui::ShowInFront(window); });
  window.start();
  return app.exec();
}
