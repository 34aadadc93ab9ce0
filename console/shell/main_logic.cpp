/*
 * Carries the console from start to exit: it fills the shared context, opens the database, loads
 * the caches and takes all of it down again. load comes first, and its false result means the user
 * has already been told why. On exit queryUnload must run before unload, because it leaves
 * gTrapsPending and the user's answer in the context, where unload reads them. The window
 * placement is kept in the registry and does not depend on the database.
 */
#include "console/shell/main_logic.h"

#include <charconv>
#include <exception>

#include "console/common/trap_acknowledgement.h"
#include "console/settings/console_names.h"
#include "console/shell/config_logic.h"
#include "console/shell/save_new_systems.h"
#include "console/shell/winsock.h"
#include "platform/registry/registry_values.h"
#include "platform/timezone/timezone.h"
#include "ui/window_settings.h"

namespace cvd::console {

namespace {

constexpr const char* kSettingsTitle = "Kestrion";

ui::WindowSettings Settings(const reg::Registry& registry) {
  return ui::WindowSettings(registry, kSettingsTitle);
}

// Accepts the registry text only if all of it is a number in range: "500" gives 500, while "500 ",
// "abc", an empty text or a number too large for 32 bits gives kDefaultViewTraps.
std::int32_t MaxViewTraps(const reg::Registry& registry) {
  std::string text;
  std::int32_t number = 0;
  if (!reg::RegReadValue(registry, reg::Hive::LocalMachine, kManagerKey, kMaxViewTrapsValue, text))
    return kDefaultViewTraps;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return kDefaultViewTraps;
  return number;
}

}  // namespace

// Each value falls back to its own default, so a partly filled registry still gives a complete
// placement.
MainPlacement ReadMainPlacement(const reg::Registry& registry) {
  ui::WindowSettings settings = Settings(registry);
  MainPlacement defaults;
  return {settings.getNumber("MainLeft", defaults.left),
          settings.getNumber("MainTop", defaults.top),
          settings.getNumber("MainWidth", defaults.width),
          settings.getNumber("MainHeight", defaults.height),
          settings.getNumber("MainWindowState", defaults.state)};
}

void SaveMainPlacement(const reg::Registry& registry, const MainPlacement& current) {
  constexpr int kMinimised = 1, kNormal = 0;
  // A minimised window saves nothing, so the next start uses the placement from before.
  if (current.state == kMinimised) return;
  ui::WindowSettings settings = Settings(registry);
  // Position and size are saved only in the normal state. In any other state just the state is
  // written, which keeps the last normal rectangle for when the window is restored.
  if (current.state == kNormal) {
    settings.saveNumber("MainLeft", current.left);
    settings.saveNumber("MainTop", current.top);
    settings.saveNumber("MainWidth", current.width);
    settings.saveNumber("MainHeight", current.height);
  }
  settings.saveNumber("MainWindowState", current.state);
}

MainLogic::MainLogic(reg::Registry registry, ConsoleContext& context, ui::Prompt& prompt,
                     DebugLog log, OpenDatabaseFn openDatabase, StopRecvEventsFn stopRecvEvents)
    : registry_(std::move(registry)),
      context_(context),
      prompt_(prompt),
      log_(std::move(log)),
      openDatabase_(std::move(openDatabase)),
      stopRecvEvents_(std::move(stopRecvEvents)) {}

void MainLogic::fail(const char* text) const {
  prompt_.show({kProgramTitle, text, ui::Icon::Critical, ui::Buttons::Ok});
}

bool MainLogic::load() {
  // The context is set before anything that can fail, so it holds defined values even when load
  // returns false.
  context_.gArrangeMode = 1;
  context_.gMaxViewTraps = MaxViewTraps(registry_);
  context_.gViewOption = kViewOptionNotChosen;
  context_.gTimeZoneBias = GetTimeZoneBiasSeconds();
  context_.gMainUnloading = false;
  context_.gTrapsPending = false;
  // Starting from No means that unload acknowledges traps only after an explicit Yes.
  context_.gExitAckAnswer = static_cast<std::int16_t>(ui::Answer::No);
  context_.gTotalTraps = 0;
  InitWinsock();

  try {
    gDbConnection_ = openDatabase_();
  } catch (const std::exception& error) {
    log_.write(error.what());
  }
  // Covers both a thrown error, already logged above, and an opener that returned null.
  if (!gDbConnection_) {
    fail(kDbOpenFailedText);
    return false;
  }
  gDbConnection_->setQueryTimeout(commandTimeout_);
  // A restart of the database server leaves the console running: the connection is made
  // again in place, and every window and cache that holds it goes on with it.
  gDbConnection_->reconnectWhenLost();

  try {
    // The caches work on this connection by reference, so it has to outlive them.
    caches_ = std::make_unique<traps::TrapCaches>(*gDbConnection_);
    // LoadSystems reports failure by throwing, the other two loads by returning false. The inner
    // catch gives it its own message; what else is thrown ends in the general one below.
    try {
      caches_->LoadSystems();
    } catch (const db::DbError& error) {
      log_.write(error.what());
      fail(kSystemsFailedText);
      return false;
    }
    // The caches' own database errors go to the debug log; the user reads the load's message.
    auto report = [this](const std::string& description) { log_.write(description); };
    if (!caches_->LoadCategories(report)) {
      fail(kCategoriesFailedText);
      return false;
    }
    if (!caches_->LoadFilters(report)) {
      fail(kFiltersFailedText);
      return false;
    }
  } catch (const std::exception& error) {
    log_.write(error.what());
    fail(kInitFailedText);
    return false;
  }
  return true;
}

void MainLogic::queryUnload(std::vector<SystemRow>& rows, BusyIndicator& busy) {
  context_.gMainUnloading = true;
  // One count above zero is enough, so the search stops at the first row that has one. With no
  // pending traps the question is not asked and the answer stays at No.
  for (auto row = rows.rbegin(); row != rows.rend() && !context_.gTrapsPending; ++row)
    for (std::int32_t count : row->counts)
      if (count > 0) context_.gTrapsPending = true;
  if (context_.gTrapsPending)
    context_.gExitAckAnswer = static_cast<std::int16_t>(
        prompt_.show({kProgramTitle, kAckQuestionText, ui::Icon::Question, ui::Buttons::YesNo}));

  busy.showBusy(kSavingText);
  // The feed is stopped before the systems are saved. A failure, including kNotBound when the
  // library cannot be loaded, is only logged and does not hold up the exit.
  if (stopRecvEvents_() != kFeedStopped) log_.write(kFeedNotStoppedText);
  if (!gDbConnection_) return;
  try {
    SaveNewSystems(*gDbConnection_, rows);
  } catch (const std::exception& error) {
    log_.write(std::string("Could not save the new systems: ") + error.what());
  }
}

void MainLogic::unload(const MainPlacement& current, BusyIndicator& busy) {
  busy.showFree();
  if (context_.gTrapsPending) {
    busy.showBusy(kAcknowledgingText);
    // The comparison uses the integer form in which queryUnload stored the answer.
    if (context_.gExitAckAnswer == static_cast<std::int16_t>(ui::Answer::Yes) && gDbConnection_) {
      try {
        // The three values fill the placeholders of kReadTrapsCondition in order, so that text and
        // this list must change together. The condition keeps traps beyond those bounds
        // unacknowledged.
        gDbConnection_->execute(
            std::string("UPDATE EventTrap SET EventAck = 1 WHERE EventAck = 0 AND ") +
                kReadTrapsCondition,
            {context_.gAckBeforeTime, context_.gAckBeforeTime, context_.gAckThroughSequence});
      } catch (const std::exception& error) {
        log_.write(std::string("Could not acknowledge the traps: ") + error.what());
      }
    }
  }
  busy.showBusy(kUnloadingText);
  SaveMainPlacement(registry_, current);

  if (caches_) {
    caches_->ClearCategories();
    caches_->ClearTrapNameCache();
    caches_->ClearSystemList();
  }
  // The caches go before the connection they refer to; the other order would leave them with a
  // dangling reference.
  caches_.reset();
  gDbConnection_.reset();
  // Counterpart of InitWinsock in load.
  WinsockCleanup();
  busy.showFree();
}

}  // namespace cvd::console
