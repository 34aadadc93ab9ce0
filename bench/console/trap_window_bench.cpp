// The trap-list windows over a large event table: 100,000 stored EventTrap rows (50 systems,
// six severities, one row in ten annotated), opened offscreen inside the console's main
// window, against the floor of the same rows read from the same data source through plain
// ODBC (bound columns, 256-row arrays) into plain structs, measured in the same run:
//   - history windows over ranges that hold 10,000 and 100,000 rows;
//   - the live "All Traps " window with gMaxViewTraps 10,000 and 100,000.
// Each figure is the best of three openings (create, load, first paint, scroll to the last
// row), printed as a ratio against its floor, with the memory the open window holds per row.
// Then the Systems window over 200,000 stored traps with gMaxViewTraps 1,000: its first Reset
// (the count of unacknowledged traps for the view-option prompt, answered at once, and the
// recount that stops at 1,000 counted traps) and a later Reset (the recount alone), each
// against reading the 1,000 rows it needs (LIMIT 1000) into plain structs; the count alone,
// and the paint that follows a Reset.
//
//   trap_window_bench            (every engine the tests use: SQLite, PostgreSQL when set up)
#include <malloc.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include <QDialog>
#include <QPushButton>
#include "bench/machine_load.h"
#include "console/shell/frm_main.h"
#include "console/store/category_store.h"
#include "console/views/frm_devices.h"
#include "console/views/frm_traps.h"
#include "db/odbc/statement.h"
#include "db/testing/db_test.h"
#include "ui/testing/window_harness.h"
#include "ui/widgets/mdi.h"

namespace {

using namespace cvd;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 100000;
constexpr int kSystemsRows = 200000;
constexpr std::int32_t kFirstTime = 1767225600;
constexpr const char* kEnterprise = "1.3.6.1.4.1.9";

// What the windows read of a row, as plain values.
struct PlainTrap {
  std::string source, enterpriseOid, description, extended, notes;
  std::int32_t specific = 0, sequence = 0, time = 0, generic = 0;
};

// Heap bytes in use: what an open window holds is the difference.
long HeapBytes() { return static_cast<long>(mallinfo2().uordblks); }

class SilentFeed : public console::EventFeed {
 public:
  std::int32_t StartRecvEvents(std::int32_t) override { return console::kFeedStarted; }
  std::int32_t StopRecvEvents() override { return console::kFeedStarted; }
  bool GetEventFromList(console::FeedEvent&) override { return false; }
};

void Fill(db::Connection& db, int rows = kRows) {
  std::vector<categories::TrapDefinition> definitions;
  for (int severity = 0; severity < 6; ++severity)
    definitions.push_back({"", kEnterprise, 6, 10 + severity, severity, ""});
  categories::CreateTrapCategory(db, "Severities", "", 0, definitions);
  for (int system = 0; system < 50; ++system)
    db.execute("INSERT INTO System_Table (System_Name, System_Type, IP_Address) VALUES (?, 0, ?)",
               {"system-" + std::to_string(system), "10.1.0." + std::to_string(system)});
  db::Statement insert(db,
                       "INSERT INTO EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, "
                       "EventTime, Source, EventDescription, EventNotes, EventAck) VALUES (?, 6, "
                       "?, ?, ?, ?, ?, 0)");
  for (int first = 0; first < rows; first += 5000) {
    db::Transaction batch(db);
    for (int i = first; i < first + 5000; ++i)
      insert.execute({kEnterprise, 10 + i % 6, kFirstTime + i, "10.1.0." + std::to_string(i % 50),
                      "ifIndex=" + std::to_string(i % 48) + " ifDescr=ge-0/0/" +
                          std::to_string(i % 48) + " ifOperStatus=down",
                      i % 10 == 0 ? "checked by the night shift" : ""});
    batch.commit();
  }
  // The newest second is the live-feed boundary: the live windows read below it.
  db.execute(
      "INSERT INTO EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Source, "
      "EventAck) VALUES (?, 6, 10, ?, '10.1.0.1', 0)",
      {kEnterprise, kFirstTime + rows});
  // As both engines' manuals advise after a bulk load: fresh statistics, and on PostgreSQL the
  // rows' visibility settled, as on a table that has lived a while.
  db.execute(db.engine() == db::Engine::PostgreSQL ? "VACUUM ANALYZE EventTrap" : "ANALYZE");
}

// The floor: the same query read into plain structs through plain ODBC, as fast as the driver
// hands out rows, past the project's statement layer: the parameters and the columns bound
// once, the columns to arrays that take kFloorBatch rows per fetch. Seconds; -1 on a failure.
constexpr SQLULEN kFloorBatch = 256;
constexpr SQLLEN kFloorText = 1024;  // a VARCHAR(255) of up to four bytes a character

double Floor(db::Connection& db, const std::string& where, const std::vector<std::int32_t>& params,
             std::size_t limit, std::size_t& read) {
  auto start = Clock::now();
  const std::string sql =
      "SELECT Source, EnterpriseOid, SpecificTrap, EventDescription, Event_ExtDescr, "
      "SequenceNumber, EventNotes, EventTime, GenericTrap FROM EventTrap " +
      where;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, db.handle(), &stmt))) return -1;
  SQLULEN fetched = 0;
  SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kFloorBatch), 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  std::vector<SQLINTEGER> values(params.begin(), params.end());
  for (std::size_t i = 0; i < values.size(); ++i)
    SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_SLONG,
                     SQL_INTEGER, 0, 0, &values[i], 0, nullptr);
  bool ok = SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS));

  // Columns 1, 2, 4, 5, 7 are texts, 3, 6, 8, 9 numbers.
  struct TextColumn {
    std::vector<char> chars = std::vector<char>(kFloorBatch * kFloorText);
    std::vector<SQLLEN> lengths = std::vector<SQLLEN>(kFloorBatch);
    std::string at(SQLULEN row) const {
      const SQLLEN n = lengths[row];
      if (n == SQL_NULL_DATA || n <= 0) return {};
      return std::string(&chars[row * kFloorText], std::min<SQLLEN>(n, kFloorText - 1));
    }
  } texts[5];
  struct NumberColumn {
    std::vector<SQLINTEGER> values = std::vector<SQLINTEGER>(kFloorBatch);
    std::vector<SQLLEN> lengths = std::vector<SQLLEN>(kFloorBatch);
    std::int32_t at(SQLULEN row) const { return lengths[row] == SQL_NULL_DATA ? 0 : values[row]; }
  } numbers[4];
  const SQLUSMALLINT textColumns[] = {1, 2, 4, 5, 7}, numberColumns[] = {3, 6, 8, 9};
  for (int i = 0; ok && i < 5; ++i)
    ok = SQL_SUCCEEDED(SQLBindCol(stmt, textColumns[i], SQL_C_CHAR, texts[i].chars.data(),
                                  kFloorText, texts[i].lengths.data()));
  for (int i = 0; ok && i < 4; ++i)
    ok = SQL_SUCCEEDED(SQLBindCol(stmt, numberColumns[i], SQL_C_SLONG, numbers[i].values.data(), 0,
                                  numbers[i].lengths.data()));

  std::vector<PlainTrap> rows;
  SQLRETURN rc = SQL_SUCCESS;
  while (ok && rows.size() < limit && SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
    for (SQLULEN r = 0; r < fetched && rows.size() < limit; ++r)
      rows.push_back({texts[0].at(r), texts[1].at(r), texts[2].at(r), texts[3].at(r),
                      texts[4].at(r), numbers[0].at(r), numbers[1].at(r), numbers[2].at(r),
                      numbers[3].at(r)});
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  if (!ok || (rc != SQL_NO_DATA && rows.size() < limit)) {
    std::fprintf(stderr, "trap_window_bench: the plain ODBC read failed\n");
    return -1;
  }
  read = rows.size();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class RangeDialogs : public console::TrapWindowDialogs {
 public:
  RangeDialogs(std::int32_t start, std::int32_t end) {
    answer_.bCancel = false;
    answer_.lStartTicks = start;
    answer_.lEndTicks = end;
  }
  console::WindowCriteria askCriteria(bool, const console::WindowCriteria&, std::string&) override {
    return answer_;
  }
  void showTrapDetail(int) override {}

 private:
  console::WindowCriteria answer_;
};

struct Opened {
  double seconds;
  std::size_t rows;
  long bytes;
};

// Opens the window, paints it and scrolls to its last row; closes it again after measuring.
Opened OpenWindow(console::FrmMain& main, console::TrapListForm* window,
                  console::TrapWindowDialogs* dialogs) {
  QApplication::processEvents();
  long before = HeapBytes();
  auto start = Clock::now();
  QMdiSubWindow* child = console::ShowTrapWindow(main, *window);
  child->resize(1100, 600);
  if (dialogs) {
    window->setDialogs(*dialogs);
    static_cast<console::FrmReport*>(window)->Form_Load();
  }
  window->Custom_Activate();
  auto& list = *window->findChild<QTreeView*>("lvTraps");
  list.scrollToBottom();
  QApplication::processEvents();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  Opened opened{seconds, window->logic().rows().size(), HeapBytes() - before};
  child->close();
  QApplication::processEvents();
  return opened;
}

void Run(db::Engine engine) {
  db::testing::TestDataSource source(engine);
  auto filler = source.connect();
  auto fillStart = Clock::now();
  Fill(*filler);
  std::printf("%s: %d rows stored in %.1f s; %s\n", std::string(db::EngineName(engine)).c_str(),
              kRows, std::chrono::duration<double>(Clock::now() - fillStart).count(),
              bench::MachineLoad().c_str());

  ui::testing::WindowHarness h;
  console::ConsoleContext context;
  SilentFeed feed;
  console::FrmMain main(
      h.services(), h.registry.registry(), context, console::DebugLog(false),
      [&source] { return source.connect(); }, [] { return console::kFeedStopped; });
  main.setSystemsWindowFactory([&feed](console::MainWindow& m) -> console::SystemsWindow* {
    return new console::FrmDevices(m, feed, 0);
  });
  // The first reset finds more unacknowledged traps than a window shows: load recent ones.
  h.dialogs.expect("frmViewOptions",
                   [](QDialog& prompt) { prompt.findChild<QPushButton*>("cmdOK")->click(); });
  if (!main.load()) return;
  context.gViewOption = console::kViewOptionRecentTraps;
  main.resize(1280, 800);
  main.show();
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&main, &activate);

  std::printf("%-34s %9s %10s %10s %7s %12s\n", "window", "rows", "window s", "floor s", "ratio",
              "bytes/row");
  for (int rows : {10000, kRows}) {
    // History over a range of `rows` rows.
    std::int32_t end = kFirstTime + rows - 1;
    Opened best{1e9, 0, 0};
    for (int round = 0; round < 3; ++round) {
      RangeDialogs dialogs(kFirstTime, end);
      Opened opened = OpenWindow(main, new console::FrmReport(main), &dialogs);
      if (opened.seconds < best.seconds) best = opened;
    }
    double floor = 1e9;
    std::size_t read = 0;
    for (int round = 0; round < 3; ++round)
      floor = std::min(floor, Floor(main.logic().connection(),
                                    "WHERE EventTime >= ? AND EventTime <= ? ORDER BY EventTime "
                                    "ASC, SequenceNumber ASC",
                                    {kFirstTime, end}, SIZE_MAX, read));
    std::printf("%-34s %9zu %10.3f %10.3f %6.2fx %12.0f\n",
                ("history, range of " + std::to_string(rows)).c_str(), best.rows, best.seconds,
                floor, best.seconds / floor,
                double(best.bytes) / std::max<std::size_t>(best.rows, 1));

    // The live window with the limit at `rows`.
    context.gMaxViewTraps = rows;
    best = {1e9, 0, 0};
    for (int round = 0; round < 3; ++round) {
      auto* live = new console::FrmTraps(main);
      live->setWindowTitle("All Traps ");
      Opened opened = OpenWindow(main, live, nullptr);
      if (opened.seconds < best.seconds) best = opened;
    }
    floor = 1e9;
    for (int round = 0; round < 3; ++round)
      floor = std::min(floor, Floor(main.logic().connection(),
                                    "WHERE EventAck = 0 AND EventTime < ? ORDER BY EventTime "
                                    "DESC, SequenceNumber DESC LIMIT " +
                                        std::to_string(rows),
                                    {kFirstTime + kRows}, std::size_t(rows), read));
    std::printf("%-34s %9zu %10.3f %10.3f %6.2fx %12.0f\n",
                ("live, gMaxViewTraps " + std::to_string(rows)).c_str(), best.rows, best.seconds,
                floor, best.seconds / floor,
                double(best.bytes) / std::max<std::size_t>(best.rows, 1));
  }
  h.prompt.expect({"Kestrion", console::kAckQuestionText, ui::Icon::Question, ui::Buttons::YesNo},
                  ui::Answer::No);
  main.close();
}

// The Systems window's Reset over kSystemsRows stored traps, against the rows it needs.
void RunSystems(db::Engine engine) {
  db::testing::TestDataSource source(engine);
  auto filler = source.connect();
  Fill(*filler, kSystemsRows);
  double floor = 1e9;
  std::size_t read = 0;
  for (int round = 0; round < 3; ++round)
    floor = std::min(floor, Floor(*filler,
                                  "WHERE EventAck = 0 AND EventTime < ? ORDER BY EventTime ASC, "
                                  "SequenceNumber ASC LIMIT 1000",
                                  {kFirstTime + kSystemsRows}, SIZE_MAX, read));
  double first = 1e9, later = 1e9, count = 1e9, paint = 1e9;
  for (int round = 0; round < 3; ++round) {
    ui::testing::WindowHarness h;
    console::ConsoleContext context;
    SilentFeed feed;
    console::FrmMain main(
        h.services(), h.registry.registry(), context, console::DebugLog(false),
        [&source] { return source.connect(); }, [] { return console::kFeedStopped; });
    console::FrmDevices* devices = nullptr;
    // The first activation opens the window and resets it, when the platform activates the
    // shown main window or at the event sent below.
    Clock::time_point opened;
    main.setSystemsWindowFactory([&](console::MainWindow& m) -> console::SystemsWindow* {
      opened = Clock::now();
      return devices = new console::FrmDevices(m, feed, 0);
    });
    h.dialogs.expect("frmViewOptions",
                     [](QDialog& prompt) { prompt.findChild<QPushButton*>("cmdOK")->click(); });
    if (!main.load()) return;
    main.resize(1280, 800);
    main.show();
    QApplication::processEvents();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&main, &activate);
    first = std::min(first, std::chrono::duration<double>(Clock::now() - opened).count());
    QApplication::processEvents();
    auto start = Clock::now();
    devices->Reset();
    later = std::min(later, std::chrono::duration<double>(Clock::now() - start).count());
    start = Clock::now();
    QApplication::processEvents();  // the paint of what it counted
    paint = std::min(paint, std::chrono::duration<double>(Clock::now() - start).count());
    start = Clock::now();
    main.connection().queryOne("SELECT COUNT(*) FROM EventTrap WHERE EventAck = 0");
    count = std::min(count, std::chrono::duration<double>(Clock::now() - start).count());
    if (context.gTotalTraps != 1000) std::printf("counted %d traps, not 1000\n", context.gTotalTraps);
    h.prompt.expect({"Kestrion", console::kAckQuestionText, ui::Icon::Question, ui::Buttons::YesNo},
                    ui::Answer::No);
    main.close();
  }
  std::printf("%-34s %9s %10s %10s %7s\n", "Systems window, 200,000 stored", "rows", "window s",
              "floor s", "ratio");
  std::printf("%-34s %9zu %10.3f %10.3f %6.2fx\n", "first Reset (count, prompt, recount)", read,
              first, floor, first / floor);
  std::printf("%-34s %9zu %10.3f %10.3f %6.2fx\n", "later Reset (recount)", read, later, floor,
              later / floor);
  std::printf("%-34s %9d %10.3f  (the first Reset's count for the view-option prompt)\n",
              "COUNT(*) of the unacknowledged", kSystemsRows + 1, count);
  std::printf("%-34s %9s %10.3f  (drawn after a Reset)\n", "paint of the Systems window", "",
              paint);
  std::printf("machine %s\n", bench::MachineLoad().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // One engine per process: the ODBC driver manager keeps the first data source it read.
  for (db::Engine engine : db::testing::TestEngines()) {
    pid_t child = fork();
    if (child == 0) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
      QApplication application(argc, argv);
      Run(engine);
      RunSystems(engine);
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  }
  return 0;
}
