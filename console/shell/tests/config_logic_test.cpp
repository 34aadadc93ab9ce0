// The configuration dialog's rules, without a window: what opening shows and what OK asks,
// writes and restarts.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "console/settings/console_names.h"
#include "console/shell/config_logic.h"
#include "console/shell/restart_service.h"
#include "console/shell/tests/config_questions.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/doubles/temp_registry.h"

namespace cvd::console {
namespace {

using reg::Hive;
using reg::Value;
using testing::kIntervalsText;
using testing::kLimitText;
using testing::Question;
using ui::Answer;
using ui::Buttons;
using ui::Icon;
using ui::Message;

Message Failure(const std::string& text) { return {"Kestrion", text, Icon::Critical, Buttons::Ok}; }

// One console with its registry, boxes and receiver restart; fresh for each case.
struct Console {
  ui::testing::TempRegistry registry;
  ui::testing::ScriptedPrompt prompt;
  ConsoleContext context;
  int restarts = 0;
  // What the restart answers; it throws when set to -1.
  int restartResult = 0;
  ConfigLogic logic{registry.registry(), context, prompt, [this] {
                      ++restarts;
                      if (restartResult == -1)
                        throw std::runtime_error("The service control manager is gone.");
                      return restartResult;
                    }};

  void store(const char* name, const std::optional<Value>& value) {
    if (!value) return;
    ASSERT_TRUE(registry.set(Hive::LocalMachine, kManagerKey, name, *value));
  }
  std::optional<Value> stored(const char* name) const {
    return registry.get(Hive::LocalMachine, kManagerKey, name);
  }
  bool managerKeyExists() const {
    reg::Key key;
    return registry.registry().openKey(Hive::LocalMachine, kManagerKey, reg::access::kQueryValue,
                                       key) == 0;
  }
};

TEST(ConfigLogicTest, OpeningReadsTheStoredValuesWithinTheControlsRanges) {
  struct Case {
    const char* what;
    std::optional<Value> hours, days, limit;
    ConfigValues opened;
  } cases[] = {
      {"nothing stored", {}, {}, {}, {12, 7, 1000}},
      {"stored numbers", Value::Dword(6), Value::Dword(30), Value::Dword(5000), {6, 30, 5000}},
      {"numbers as text",
       Value::String("18"),
       Value::String("2"),
       Value::String("3000"),
       {18, 2, 3000}},
      {"beyond the ranges", Value::Dword(30), Value::Dword(0), Value::Dword(20000), {24, 1, 10000}},
      {"below the limit's range",
       Value::Dword(0),
       Value::Dword(365),
       Value::Dword(500),
       {1, 90, 1000}},
      {"no numbers",
       Value::String("abc"),
       Value::Binary({1}),
       Value::Dword(0x80000000u),
       {12, 7, 1000}},
      {"text around a number",
       Value::String(" 6"),
       Value::String("8 days"),
       Value::String(""),
       {12, 7, 1000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Console console;
    console.store("KxAckFreqHours", c.hours);
    console.store("KxPurgeFreqDays", c.days);
    console.store("MaxViewTraps", c.limit);
    EXPECT_EQ(console.logic.open(), c.opened);
    EXPECT_EQ(console.logic.opened(), c.opened);
  }
}

TEST(ConfigLogicTest, OkAsksWhatChangedThenWritesAndRestartsTheReceiverForIntervals) {
  // The three values of the Manager key; nothing: the value is missing.
  struct Stored {
    std::optional<Value> hours, days, limit;
  };
  const std::optional<Value> kHours = Value::Dword(12), kDays = Value::Dword(7),
                             kLimit = Value::Dword(1000);
  const Stored kDefaults{kHours, kDays, kLimit};
  struct Case {
    const char* what;
    Stored before;              // nothing at all: the Manager key is missing
    std::int32_t runningLimit;  // gMaxViewTraps
    ConfigValues shown;
    std::vector<std::pair<Message, Answer>> boxes;
    int restartResult;
    bool closes;
    Stored after;
    std::int32_t runningLimitAfter;
    int restarts;
  };
  // clang-format off
  const Case cases[] = {
      // Stored as text: afterwards they are DWORDs, so they were written again.
      {"nothing changed",
       {Value::String("12"), Value::String("7"), Value::String("1000")}, 1000, {12, 7, 1000},
       {},
       0, true, kDefaults, 1000, 0},
      {"an interval changed",
       kDefaults, 1000, {6, 8, 1000},
       {{Question(kIntervalsText), Answer::Yes}},
       0, true, {Value::Dword(6), Value::Dword(8), kLimit}, 1000, 1},
      {"the limit changed",
       kDefaults, 1000, {12, 7, 2000},
       {{Question(kLimitText), Answer::Yes}},
       0, true, {kHours, kDays, Value::Dword(2000)}, 2000, 0},
      // The limit is compared with the running console's, not with the stored one.
      {"the console runs with another limit",
       kDefaults, 3000, {12, 7, 1000},
       {{Question(kLimitText), Answer::Yes}},
       0, true, kDefaults, 1000, 0},
      {"both changed, the restart fails",
       kDefaults, 3000, {1, 7, 1000},
       {{Question(kIntervalsText + kLimitText), Answer::Yes},
        {Failure("Failed to restart 'KxReceiver' service. Please restart manually."), Answer::Ok}},
       kRestartNoService, true, {Value::Dword(1), kDays, kLimit}, 1000, 1},
      {"answered No",
       {Value::String("12"), {}, {}}, 1000, {3, 7, 2000},
       {{Question(kIntervalsText + kLimitText), Answer::No}},
       0, false, {Value::String("12"), {}, {}}, 1000, 0},
      // The writer never creates the key: every write fails, each is shown.
      {"no Manager key",
       {}, 1000, {12, 7, 1000},
       {{Failure("Could not set acknowledgement frequency."), Answer::Ok},
        {Failure("Could not set purge frequency."), Answer::Ok},
        {Failure("Could not set maximum view limit."), Answer::Ok}},
       0, true, {}, 1000, 0},
      // Any other error shows its description and keeps the dialog; what was written stays.
      {"the restart throws",
       kDefaults, 1000, {12, 9, 1000},
       {{Question(kIntervalsText), Answer::Yes},
        {Failure("The service control manager is gone."), Answer::Ok}},
       -1, false, {kHours, Value::Dword(9), kLimit}, 1000, 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Console console;
    console.store("KxAckFreqHours", c.before.hours);
    console.store("KxPurgeFreqDays", c.before.days);
    console.store("MaxViewTraps", c.before.limit);
    console.context.gMaxViewTraps = c.runningLimit;
    console.restartResult = c.restartResult;
    for (const auto& [box, answer] : c.boxes) console.prompt.expect(box, answer);

    console.logic.open();
    // As the dialog runs OK: the save only after the question allows it.
    bool closes = console.logic.confirm(c.shown) && console.logic.save(c.shown);
    console.prompt.verify();
    EXPECT_EQ(closes, c.closes);
    EXPECT_EQ(console.stored("KxAckFreqHours"), c.after.hours);
    EXPECT_EQ(console.stored("KxPurgeFreqDays"), c.after.days);
    EXPECT_EQ(console.stored("MaxViewTraps"), c.after.limit);
    EXPECT_EQ(console.context.gMaxViewTraps, c.runningLimitAfter);
    EXPECT_EQ(console.restarts, c.restarts);
    EXPECT_EQ(console.managerKeyExists(), c.before.hours || c.before.days || c.before.limit)
        << "a write made the key";
  }
}

}  // namespace
}  // namespace cvd::console
