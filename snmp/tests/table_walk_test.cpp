// Table walks against a fixture agent that serves a model table: dense and sparse tables by
// GetNext, GetBulk and the parallel walk, the bulk size, the fallback on tooBig, and every
// result code an agent's answers can lead to.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "snmp/snmp_session.h"
#include "snmp/snmp_table.h"
#include "snmp/tests/fixture_agent.h"
#include "snmp/tests/test_support.h"

namespace cvd::snmp {
namespace {

using testing::Answer;
using testing::Binding;
using testing::FixtureAgent;
using testing::FixtureAnswer;
using testing::Ip;
using testing::ResponseTo;
using testing::TableModel;

// A cell's OID is this prefix, then the column, then the row: column 2 of row 5 is
// 1.3.6.1.4.1.32473.5.1.2.5.
const std::string kEntry = "1.3.6.1.4.1.32473.5.1";

std::string Column(int c) { return kEntry + "." + std::to_string(c); }

std::vector<std::string> Columns(int count) {
  std::vector<std::string> columns;
  for (int c = 1; c <= count; ++c) columns.push_back(Column(c));
  return columns;
}

// Rows 1..rows of the given columns, each cell column x 1000 + row, except the cells listed
// as missing; an object after the table ends it.
TableModel Model(int columns, int rows, std::set<std::pair<int, int>> missing = {}) {
  TableModel model;
  for (int c = 1; c <= columns; ++c) {
    for (int r = 1; r <= rows; ++r) {
      if (!missing.count({c, r})) model.Put(Column(c) + "." + std::to_string(r), c * 1000 + r);
    }
  }
  // Arc 6 sorts after every OID under 5.1, so a GetNext past the last row of the last column lands
  // on this object, outside the columns, and not at the end of the model.
  model.Put("1.3.6.1.4.1.32473.6.0", 7);
  return model;
}

// "oid=value" per cell, "oid=null" for a NULL cell, row by row.
std::vector<std::string> Cells(const SnmpTable& table) {
  std::vector<std::string> cells;
  for (const SnmpVarbind& cell : table.cells) {
    // The syntax is tested first because GetInteger throws for a NULL cell.
    cells.push_back(std::string(cell.oid()) + "=" +
                    (cell.syntax() == kSyntaxNull ? "null" : std::to_string(cell.GetInteger())));
  }
  return cells;
}

// What a walk of rows 1..rows must give, NULL where a cell is missing.
std::vector<std::string> Expected(int columns, int rows, std::set<std::pair<int, int>> missing) {
  std::vector<std::string> cells;
  // Rows are the outer loop here, the reverse of Model, because a table stores its cells row by
  // row. A missing cell is still expected under its own column and row OID, not under the filler's
  // "0.0".
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      std::string oid = Column(c) + "." + std::to_string(r);
      cells.push_back(oid + "=" + (missing.count({c, r}) ? "null" : std::to_string(c * 1000 + r)));
    }
  }
  return cells;
}

// What one walk leaves behind: its result code, the table it filled and the requests the agent
// received.
struct WalkRun {
  int result = 0;
  SnmpTable table;
  std::vector<SnmpPdu> requests;
};

// RunWalk turns the first two into WalkTable with version 1 or 2c, since the version decides
// between GetNext and GetBulk. The third calls WalkTableParallel with version 2c.
enum class Walk { kGetNext, kGetBulk, kParallel };

// Runs one walk against an agent that lives only for this call. The receive thread is started
// before the walk, which depends on replies arriving. Tests with a silent agent pass a shorter
// timeout.
WalkRun RunWalk(FixtureAgent::Handler handler, Walk walk, const std::vector<std::string>& cols,
                std::int32_t timeoutMs = 1000) {
  FixtureAgent agent(std::move(handler));
  SnmpSession session;
  session.OpenSessionPort(testing::FreeLoopbackPort(), timeoutMs, 2);
  session.StartReceiveThread();
  WalkRun run;
  if (walk == Walk::kParallel) {
    run.result = session.WalkTableParallel(run.table, kSnmpVersion2c, "public", Ip("127.0.0.1"),
                                           agent.port(), cols, 4, 2);
  } else {
    run.result =
        session.WalkTable(run.table, walk == Walk::kGetNext ? kSnmpVersion1 : kSnmpVersion2c,
                          "public", Ip("127.0.0.1"), agent.port(), cols);
  }
  // The requests are copied out because the agent is destroyed on return.
  run.requests = agent.requests();
  return run;
}

FixtureAgent::Handler Serve(TableModel model) {
  // The handler holds its own copy of the model and ignores the request number, so the same
  // request gets the same answer however often it is sent.
  return [model](const SnmpPdu& request, int) {
    return std::vector<FixtureAnswer>{Answer(model.Respond(request))};
  };
}

TEST(SnmpTable, CellsAreStoredRowByRowAndCheckedOnReading) {
  SnmpTable table;
  EXPECT_EQ(table.rows, 0);
  EXPECT_EQ(table.filler.oid(), "0.0");
  EXPECT_EQ(table.filler.syntax(), kSyntaxNull);
  table.Clear(3);
  for (int r = 0; r < 3; ++r) {
    // All three rows use the same row suffix ".1", so a cell's place comes from the r and c
    // arguments and not from its OID.
    for (int c = 0; c < 3; ++c) table.SetCell(Binding(Column(c + 1) + ".1", 2), r, c);
  }
  // The table throws its codes as plain int. This returns the code, or -1 when nothing was thrown,
  // and lets other exception types escape and fail the test.
  auto code = [](const std::function<void()>& f) {
    try {
      f();
    } catch (int thrown) {
      return thrown;
    }
    return -1;
  };
  EXPECT_EQ(code([&] { table.Cell(3, 0); }), kTableRowOutOfRange);
  EXPECT_EQ(code([&] { table.Cell(0, 3); }), kTableCellMissing);
  // The table is three columns wide and only row 0 may widen it, so column 4 in row 1 is refused.
  EXPECT_EQ(code([&] { table.SetCell(table.filler, 1, 4); }), kTableColumnOutOfRange);
  table.SetCell(table.filler, 0, 4);  // row 0 widens the table
  EXPECT_EQ(table.columns, 5);
  EXPECT_EQ(code([&] { table.Cell(2, 4); }), kTableCellMissing);  // not stored yet
  // Filling up pads to rows x columns, here 3 x 5 = 15 cells, with the filler whose OID is "0.0".
  table.FillUp();
  EXPECT_EQ(table.cells.size(), 15u);
  EXPECT_EQ(table.Cell(2, 4).oid(), "0.0");

  SnmpTable filled(true);
  filled.Clear(2);
  // A table built with true fills its own gaps. With two columns, setting (2, 0) leaves 3 x 2 = 6
  // cells: the four before it and the one after it in its row.
  filled.SetCell(Binding("1.3.6.1.1", 2), 2, 0);
  EXPECT_EQ(filled.cells.size(), 6u);
  EXPECT_EQ(filled.Cell(2, 1).oid(), "0.0");
}

TEST(SnmpTableWalk, ReadsADenseTableByEveryKindOfWalk) {
  for (Walk walk : {Walk::kGetNext, Walk::kGetBulk, Walk::kParallel}) {
    // Forty rows need more than one bulk reply: at 16 rows each they split into 16, 16 and 8, so
    // the joins between replies are compared as well.
    WalkRun run = RunWalk(Serve(Model(3, 40)), walk, Columns(3));
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(Cells(run.table), Expected(3, 40, {}));
    EXPECT_EQ(run.table.rows, 40);
    EXPECT_EQ(run.table.columns, 3);
  }
}

TEST(SnmpTableWalk, BulkRequestsAskForFiftyCellsAndContinueAfterTheLastRow) {
  WalkRun run = RunWalk(Serve(Model(3, 40)), Walk::kGetBulk, Columns(3));
  ASSERT_GE(run.requests.size(), 3u);
  EXPECT_EQ(run.requests[0].pduType, kPduGetBulkRequest);
  EXPECT_EQ(run.requests[0].errorStatus, 0);  // non-repeaters
  // Fifty cells over three columns is 50 / 3 = 16 whole rows, or 48 cells.
  EXPECT_EQ(run.requests[0].errorIndex, 16);  // max-repetitions
  // The first reply ends at row 16, so the next request names that row in each column and the
  // agent continues with row 17.
  EXPECT_EQ(run.requests[1].varbinds[0].oid(), Column(1) + ".16");
  EXPECT_EQ(run.requests[1].varbinds[2].oid(), Column(3) + ".16");
  EXPECT_NE(run.requests[0].requestId, run.requests[1].requestId);

  WalkRun wide = RunWalk(Serve(Model(60, 2)), Walk::kGetBulk, Columns(60));
  EXPECT_EQ(wide.result, 0);
  // 50 / 60 rounds down to 0, which would ask for no cells at all, so the count is held at 1 and
  // each reply brings one row.
  EXPECT_EQ(wide.requests.at(0).errorIndex, 1);
  EXPECT_EQ(wide.table.rows, 2);
}

// Each gap makes the columns of one answer disagree on the row. After row 16, column 1 offers row
// 18 while the others offer 17; the walk must take the lowest, 17, and put a NULL in column 1.
// Column 3 leaves the table after row 29, yet row 30 of the other two must still be read.
TEST(SnmpTableWalk, MissingCellsBecomeNullsAndNoRowIsLost) {
  // Column 2 lacks row 5, column 3 lacks the first and the last row, and column 1 lacks 17,
  // the first row of the second bulk reply.
  const std::set<std::pair<int, int>> missing{{2, 5}, {3, 1}, {3, 30}, {1, 17}};
  for (Walk walk : {Walk::kGetNext, Walk::kGetBulk, Walk::kParallel}) {
    WalkRun run = RunWalk(Serve(Model(3, 30, missing)), walk, Columns(3));
    EXPECT_EQ(run.result, 0) << static_cast<int>(walk);
    EXPECT_EQ(Cells(run.table), Expected(3, 30, missing)) << static_cast<int>(walk);
  }
}

TEST(SnmpTableWalk, TooBigSwitchesToParallelGetNextOfFourVarbinds) {
  TableModel model = Model(5, 6);
  // Five columns are one more than this limit, so the first GetBulk is answered with tooBig and
  // the walk has to go on with smaller requests.
  model.tooBigAbove = 4;
  WalkRun run = RunWalk(Serve(model), Walk::kGetBulk, Columns(5));
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(Cells(run.table), Expected(5, 6, {}));
  ASSERT_GE(run.requests.size(), 4u);
  EXPECT_EQ(run.requests[0].pduType, kPduGetBulkRequest);
  // Requests sent side by side can arrive in any order, so their sizes are compared as a multiset.
  // None exceeds four varbinds.
  std::multiset<std::size_t> sizes;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(run.requests[i].pduType, kPduGetNextRequest);
    sizes.insert(run.requests[i].VarbindCount());
  }
  EXPECT_EQ(sizes, (std::multiset<std::size_t>{2, 4, 4}));
}

TEST(SnmpTableWalk, AnAgentThatStopsShortOfARowIsWalkedInParallel) {
  // The agent answers GetBulk with fewer varbinds than columns.
  TableModel model = Model(3, 4);
  WalkRun run = RunWalk(
      [model](const SnmpPdu& request, int) {
        SnmpPdu reply = model.Respond(request);
        // Only GetBulk replies are cut, to two varbinds where one row needs three. GetNext replies
        // stay whole, so the parallel walk can still read all four rows.
        if (request.pduType == kPduGetBulkRequest) reply.varbinds.resize(2);
        return std::vector<FixtureAnswer>{Answer(reply)};
      },
      Walk::kGetBulk, Columns(3));
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(Cells(run.table), Expected(3, 4, {}));
}

// Answers of an agent with a fault, and the result each walk gives.
struct FaultCase {
  const char* name;
  Walk walk;
  // Receives the model, the request and the request's number. An empty result means the agent
  // stays silent.
  std::function<std::vector<FixtureAnswer>(const TableModel&, const SnmpPdu&, int)> answer;
  // Either one of the walk's own codes or, when the agent reported an error, that error status
  // unchanged, such as 5 or 16.
  int expected;
  // Rows still in the table after the failed walk.
  int rowsKept;
};

std::vector<FixtureAnswer> One(const SnmpPdu& reply) { return {Answer(reply)}; }

TEST(SnmpTableWalk, AgentFaultsGiveTheirResultCodes) {
  const FaultCase cases[] = {
      {"same row twice", Walk::kGetBulk,
       [](const TableModel& m, const SnmpPdu& q, int) {
         // Cutting each OID back to its column makes the agent answer row 1 to every request. All
         // column numbers have one digit, so the length of Column(1) fits each. The two rows kept
         // are row 1 and its repeat.
         SnmpPdu first = q;
         for (auto& v : first.varbinds) v.SetOid(std::string(v.oid()).substr(0, Column(1).size()));
         SnmpPdu reply = m.Respond(first);
         reply.requestId = q.requestId;
         reply.varbinds.resize(3);
         return One(reply);
       },
       kWalkNotIncreasing, 2},
      {"same row twice, parallel", Walk::kParallel,
       [](const TableModel& m, const SnmpPdu& q, int) {
         SnmpPdu first = q;
         for (auto& v : first.varbinds) v.SetOid(std::string(v.oid()).substr(0, Column(1).size()));
         SnmpPdu reply = m.Respond(first);
         reply.requestId = q.requestId;
         return One(reply);
       },
       kWalkNotIncreasing, 2},
      {"column continued without a dot", Walk::kGetNext,
       [](const TableModel&, const SnmpPdu& q, int) {
         std::vector<SnmpVarbind> vbs;
         // Column 1 plus "0.1" reads ...5.1.10.1, which is column 10. It begins with the text of
         // column 1, so a prefix comparison that ignores the dot would take it for a row.
         for (const auto& v : q.varbinds) vbs.push_back(Binding(std::string(v.oid()) + "0.1", 2));
         return One(ResponseTo(q, vbs));
       },
       kWalkBadReply, 0},
      {"genErr at the end", Walk::kGetNext,
       [](const TableModel& m, const SnmpPdu& q, int) {
         TableModel model = m;
         model.endError = 5;
         // Without the closing object, the request after row 3 runs off the model in column 3 and
         // gets status 5. The three rows already read are kept.
         model.objects.erase("1.3.6.1.4.1.32473.6.0");
         return One(model.Respond(q));
       },
       5, 3},
      {"error status of a bulk reply", Walk::kGetBulk,
       [](const TableModel&, const SnmpPdu& q, int) { return One(ResponseTo(q, {}, 16, 1)); }, 16,
       0},
      {"other community", Walk::kGetBulk,
       [](const TableModel& m, const SnmpPdu& q, int) {
         SnmpPdu reply = m.Respond(q);
         // Differs from the "public" of the request only in case, which is enough to refuse the
         // reply.
         reply.community = "Public";
         return One(reply);
       },
       kWalkCommunityDiffers, 0},
      {"no reply", Walk::kGetBulk,
       [](const TableModel&, const SnmpPdu&, int) { return std::vector<FixtureAnswer>{}; },
       kWalkNoReply, 0},
      {"no reply in the second pass", Walk::kParallel,
       [](const TableModel& m, const SnmpPdu& q, int n) {
         return n < 2 ? One(m.Respond(q)) : std::vector<FixtureAnswer>{};
       },
       kWalkNoReply, 1},
      {"only another address answers", Walk::kGetBulk,
       [](const TableModel& m, const SnmpPdu& q, int) {
         return std::vector<FixtureAnswer>{Answer(m.Respond(q), 0, true)};
       },
       kWalkNoReply, 0},
      {"a varbind short", Walk::kGetNext,
       [](const TableModel& m, const SnmpPdu& q, int) {
         SnmpPdu reply = m.Respond(q);
         // Two varbinds for three requested columns end a GetNext walk with an error, whereas a
         // short GetBulk reply leads to the parallel walk.
         reply.varbinds.pop_back();
         return One(reply);
       },
       kWalkVarbindCount, 0},
      {"a varbind short, parallel", Walk::kParallel,
       [](const TableModel& m, const SnmpPdu& q, int) {
         SnmpPdu reply = m.Respond(q);
         reply.varbinds.pop_back();
         return One(reply);
       },
       kWalkVarbindCount, 0},
  };
  for (const FaultCase& c : cases) {
    TableModel model = Model(3, 3);
    auto answer = c.answer;
    // The 200 ms timeout keeps the cases without a usable reply short.
    WalkRun run = RunWalk([model, answer](const SnmpPdu& q, int n) { return answer(model, q, n); },
                          c.walk, Columns(3), 200);
    EXPECT_EQ(run.result, c.expected) << c.name;
    EXPECT_EQ(run.table.rows, c.rowsKept) << c.name;
    // Three cells per kept row: a failed walk leaves no partly filled row behind.
    EXPECT_EQ(run.table.cells.size(), static_cast<std::size_t>(c.rowsKept * 3)) << c.name;
  }
}

TEST(SnmpTableWalk, EndsAtNoSuchNameOrEndOfMibViewAndRefusesAnEmptyColumnList) {
  // The model has only columns 1 and 2, so column 9 has no rows. Finding nothing counts as
  // success: result 0 and an empty table.
  WalkRun v1 = RunWalk(Serve(Model(2, 3)), Walk::kGetNext, {Column(9)});
  EXPECT_EQ(v1.result, 0);  // noSuchName past the last object
  EXPECT_EQ(v1.table.rows, 0);
  WalkRun v2 = RunWalk(Serve(Model(2, 3)), Walk::kGetBulk, {Column(9)});
  EXPECT_EQ(v2.result, 0);  // endOfMibView
  EXPECT_EQ(v2.table.rows, 0);

  // No agent runs for these calls. Getting kWalkNoColumns and not kWalkNoReply shows that the list
  // is refused before any reply is awaited, also when its first name is empty.
  SnmpSession session;
  session.OpenSessionPort(0, 100, 1);
  session.StartReceiveThread();
  SnmpTable table;
  EXPECT_EQ(session.WalkTable(table, 1, "public", Ip("127.0.0.1"), 9, {}), kWalkNoColumns);
  EXPECT_EQ(session.WalkTable(table, 1, "public", Ip("127.0.0.1"), 9, {"", Column(1)}),
            kWalkNoColumns);
  EXPECT_EQ(session.WalkTableParallel(table, 1, "public", Ip("127.0.0.1"), 9, {}, 4, 2),
            kWalkNoColumns);
}

}  // namespace
}  // namespace cvd::snmp
