// The receiver service restarted as the trap console restarts it after an interval changed in
// its configuration dialog: the old receiver stops (storing what it took), the new one starts
// with the settings written just before, and a steady trickle of traps sent across the
// restart loses at most what arrived in less than a second (three in a sanitizer build), all
// of it in one run.
#include <atomic>
#include <iostream>
#include <set>
#include <thread>

#include "console/common/console_context.h"
#include "console/shell/config_logic.h"
#include "tests/e2e/receiver_service_fixture.h"
#include "testsupport/sanitizer_build.h"
#include "ui/doubles/scripted_prompt.h"

namespace cvd::e2e {
namespace {

// "A few a second", as a device or two in trouble send them.
constexpr int kTrapsPerSecond = 5;
// What the restart may cost: less than a second of traps. What remains of it is the start of
// two programs (the shell and the host), which a sanitizer build makes several times slower
// (1.2-1.6 s on a busy machine), so there it may cost less than three. Either bound catches a
// receiver that binds its port only after its start pauses (12-13 s).
constexpr int kSecondsLost = cvd::testing::kAddressSanitizer ? 3 : 1;
constexpr char kEnterprise[] = "1.3.6.1.4.1.8072.3.2.10";

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

using ReceiverRestartTest = ReceiverServiceTest;

TEST_P(ReceiverRestartTest, ARestartFromTheConfigurationLosesLessThanASecondOfTrapsAndRereads) {
  // A log that is not rotated during the test keeps every line of both receivers.
  WriteIni(source().name(), "logsize = 1048576\n");
  StartReceiver();
  // A trap older than the new acknowledge interval (6 hours) but not the old one (12): only a
  // receiver that read the new interval acknowledges it.
  const auto sevenHoursAgo = static_cast<std::int32_t>(std::time(nullptr) - 7 * 3600);
  db().execute(
      "INSERT INTO EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Community, "
      "Source, TrapTimeTicks, VarCount, EventDescription, EventAck) VALUES "
      "('1.3.6.1.4.1.9999.1', 6, 1, ?, 'public', '10.9.9.9', ?, 0, '', 0)",
      {sevenHoursAgo, sevenHoursAgo});

  // Traps numbered 1, 2, ... in their specific-trap field, at a steady pace, by snmptrap.
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::thread trickle([&] {
    const auto start = std::chrono::steady_clock::now();
    for (int number = 1; !stop.load(); ++number) {
      std::this_thread::sleep_until(start + number * std::chrono::milliseconds(1000) /
                                                kTrapsPerSecond);
      TrapV1({kEnterprise, "10.1.1.1", "6", std::to_string(number), ""});
      sent.store(number);
    }
  });
  auto stored = [this] {
    std::set<std::int64_t> numbers;
    for (const db::Row& row :
         db().query("SELECT SpecificTrap FROM EventTrap WHERE EnterpriseOid = ?", {kEnterprise}))
      numbers.insert(row.int64(0));
    return numbers;
  };
  auto storedCount = [&] { return stored().size(); };
  EXPECT_TRUE(WaitFor([&] { return storedCount() >= 2 * kTrapsPerSecond; })) << Log();

  // OK of the configuration dialog with the acknowledge interval changed: the values are
  // written, then the receiver is restarted. No message box: the restart worked.
  console::ConsoleContext context;
  ui::testing::ScriptedPrompt prompt;
  console::ConfigLogic config(*registry_, context, prompt, console::RestartReceiver);
  console::ConfigValues shown = config.open();
  ASSERT_EQ(shown.ackHours, 12);
  shown.ackHours = 6;
  const auto restartBegan = std::chrono::steady_clock::now();
  EXPECT_TRUE(config.save(shown));
  const auto restartTook = std::chrono::steady_clock::now() - restartBegan;
  prompt.verify();

  // The new receiver takes traps again; two more seconds of them are sent.
  EXPECT_TRUE(WaitFor([this] {
    return Occurrences(Log(), "Listening for traps.") == 2 &&
           Occurrences(Log(), "DB Action Thread connected to the database.") == 2;
  })) << Log();
  const std::size_t afterStart = storedCount();
  EXPECT_TRUE(WaitFor([&] { return storedCount() >= afterStart + 2 * kTrapsPerSecond; }))
      << Log();
  stop.store(true);
  trickle.join();
  const int last = sent.load();
  // Whatever arrived is stored before the count is made.
  EXPECT_TRUE(WaitFor([&] { return stored().count(last) == 1; })) << Log();

  std::vector<std::int64_t> lost;
  const std::set<std::int64_t> numbers = stored();
  for (int number = 1; number <= last; ++number)
    if (!numbers.count(number)) lost.push_back(number);
  std::cout << "[ figures  ] restart call "
            << std::chrono::duration_cast<std::chrono::milliseconds>(restartTook).count()
            << " ms; " << lost.size() << " of " << last << " traps lost at " << kTrapsPerSecond
            << " a second\n";
  EXPECT_LT(lost.size(), static_cast<std::size_t>(kSecondsLost * kTrapsPerSecond)) << Log();
  // Only the moment of the restart loses traps: what is missing is one run of numbers.
  if (!lost.empty()) {
    EXPECT_EQ(lost.back() - lost.front() + 1, std::int64_t(lost.size()));
  }

  // Stop, then start: the old receiver stopped cleanly before the new one began.
  const std::string log = Log();
  EXPECT_EQ(Occurrences(log, "::Stopped TrapSink\n"), 1u) << log;
  EXPECT_LT(log.find("::Stopped TrapSink\n"),
            log.rfind("::TrapSink Initialization done...Starting Threads.\n"));
  EXPECT_EQ(Status().currentState, service::kRunning);
  // The new receiver runs with the interval the dialog wrote: its first maintenance
  // acknowledges the seven-hour-old trap.
  EXPECT_TRUE(WaitFor([&] {
    return db().queryOne("SELECT EventAck FROM EventTrap WHERE EventTime = ?", {sevenHoursAgo})
               ->int64(0) == 1;
  })) << Log();
}

CVD_DB_TEST_ON_ALL_ENGINES(ReceiverRestartTest);

}  // namespace
}  // namespace cvd::e2e
