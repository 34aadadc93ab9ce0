// The console's start-up, free of any window: the suite's registry settings, the working
// directory, the network-inventory library, the database connection, the sibling products
// installed on this computer and the database-size reminder. A failure is shown through the
// prompt and ends start-up; the program then ends with no window left open.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/odbc/database.h"
#include "platform/registry/registry.h"
#include "suite/console/cvd_util_binding.h"
#include "ui/prompt.h"

namespace cvd::suite {

// Argument vectors of the sibling programs; empty when the product is not installed.
struct SiblingProducts {
  std::vector<std::string> explorer;
  std::vector<std::string> tidemark, tidemarkClients;
  std::vector<std::string> marlowen, marlowenClients;
  std::vector<std::string> belvanto;
  bool operator==(const SiblingProducts&) const = default;
};

struct ConsoleSetup {
  std::filesystem::path localRootDir;
  std::filesystem::path dbPath;
  SiblingProducts products;
  std::unique_ptr<db::Connection> connection;
};

// Looks the four sibling products up in the registry (the explorer also as cvdExplorer in the
// install folder). Their programs carry Linux names, without ".exe".
SiblingProducts DetectSiblingProducts(const reg::Registry& registry,
                                      const std::filesystem::path& localRootDir);

// The splash window (frmSplash) stands from the moment the settings are read until the
// sibling products are known.
struct SplashHooks {
  std::function<void()> show;
  std::function<void()> close;
};

class StartupLogic {
 public:
  using SetWorkingDirectory = std::function<bool(const std::filesystem::path&)>;
  using OpenDatabase = std::function<std::unique_ptr<db::Connection>()>;

  StartupLogic(reg::Registry registry, CvdUtil& util, ui::Prompt& prompt,
               SetWorkingDirectory setWorkingDirectory, OpenDatabase openDatabase,
               SplashHooks splash = {});

  // The steps from the registry to the detection of the sibling products. Nothing when a
  // step failed; its message has then been shown, with the splash window gone.
  std::optional<ConsoleSetup> run();

 private:
  void fail(const std::string& text);
  void closeSplash();

  reg::Registry registry_;
  CvdUtil& util_;
  ui::Prompt& prompt_;
  SetWorkingDirectory setWorkingDirectory_;
  OpenDatabase openDatabase_;
  SplashHooks splash_;
  bool splashShown_ = false;
};

}  // namespace cvd::suite
