// Table walks: GetNext (SNMPv1) or GetBulk (SNMPv2c) requests that read the table column by
// column, and the parallel GetNext walk for agents that answer tooBig.
#include <algorithm>
#include <vector>

#include "snmp/snmp_session.h"
#include "snmp/table_rows.h"

namespace cvd::snmp {

namespace {

constexpr std::int32_t kErrorTooBig = 1;
constexpr std::int32_t kErrorNoSuchName = 2;
constexpr std::int32_t kBulkCellsPerRequest = 50;
constexpr int kParallelVarbindsPerMessage = 4;
constexpr int kParallelRowsPerPass = 2;

// The column OIDs up to the first empty entry.
std::vector<std::string> ColumnList(const std::vector<std::string>& given) {
  auto end = std::find(given.begin(), given.end(), std::string());
  return {given.begin(), end};
}

SnmpVarbind NullVarbind(const std::string& oid) {
  SnmpVarbind varbind;
  varbind.SetOid(oid);
  varbind.SetSyntax(kSyntaxNull);
  return varbind;
}

// The result for a reply that cannot give cells: none, from another address, undecodable,
// another community. Zero when the reply can be read.
int UnusableReply(const SnmpPdu* reply, std::string_view community) {
  // The order matters: null is ruled out before the status is read, and the community is compared
  // only for a reply that decoded normally.
  if (reply == nullptr || reply->status == kPduStatusOtherSender) return kWalkNoReply;
  if (reply->status != kPduStatusNormal) return kWalkBadReply;
  if (reply->community != community) return kWalkCommunityDiffers;
  return 0;
}

}  // namespace

// One request serves the whole walk: each reply is laid out as rows for the assembler, then the
// request's OIDs move on to the last row taken. Whatever is thrown on the way, the codes of
// SendRequest included, ends as kWalkBadReply, and rows gathered before a failure stay in the
// table.
int SnmpSession::WalkTable(SnmpTable& table, std::int32_t version, std::string_view community,
                           const SnmpIpAddress& address, std::uint16_t port,
                           const std::vector<std::string>& columnOids) {
  try {
    const std::vector<std::string> columns = ColumnList(columnOids);
    const auto columnCount = static_cast<std::int32_t>(columns.size());
    if (columnCount == 0) return kWalkNoColumns;
    // SetCell refuses a column beyond the count in every row but the first, so the count is set
    // before any cell is stored.
    table.Clear(columnCount);

    SnmpPdu request;
    request.version = version;
    request.community = std::string(community);
    if (version == kSnmpVersion1) {
      request.pduType = kPduGetNextRequest;
    } else {
      request.pduType = kPduGetBulkRequest;
      // 8 columns give 50 / 8 = 6 repetitions, 48 cells at most; 60 columns would give 0, which is
      // raised to 1 so that a full row is still asked for.
      request.errorIndex = std::max(1, kBulkCellsPerRequest / columnCount);  // max-repetitions
    }
    for (const std::string& column : columns) request.AddVarbind(NullVarbind(column));

    TableRowAssembler rows(table, columns, version != kSnmpVersion1);
    std::vector<std::string> nextOids;
    for (;;) {
      std::unique_ptr<SnmpPdu> reply = SendRequest(request, address, port);
      if (int unusable = UnusableReply(reply.get(), community)) {
        table.FillUp();
        return unusable;
      }
      const std::int32_t errorStatus = reply->errorStatus;
      const auto count = static_cast<std::int32_t>(reply->VarbindCount());
      // Only whole rows count: 20 varbinds for 8 columns make 2 rows, and the 4 left over are
      // dropped and asked for again from the last row taken.
      const std::int32_t replyRows = count / columnCount;
      if (errorStatus == kErrorTooBig ||
          (errorStatus == 0 && replyRows == 0 && version != kSnmpVersion1)) {
        // The parallel walk clears the table and starts again at the column OIDs, so rows gathered
        // so far are fetched anew in smaller messages.
        return WalkTableParallel(table, version, community, address, port, columns,
                                 kParallelVarbindsPerMessage, kParallelRowsPerPass);
      }
      if (errorStatus != 0) {
        table.FillUp();
        // SNMPv1 has no endOfMibView: an agent with nothing after the OID asked for answers
        // noSuchName, which is the normal end of a walk here.
        return version == kSnmpVersion1 && errorStatus == kErrorNoSuchName ? kWalkDone
                                                                           : errorStatus;
      }
      // GetNext returns one varbind for each one sent, so with another count the values could not
      // be matched to their columns. Past this check an SNMPv1 reply holds exactly one row.
      if (version == kSnmpVersion1 && count != columnCount) {
        table.FillUp();
        return kWalkVarbindCount;
      }

      std::vector<std::vector<const SnmpVarbind*>> values(columns.size());
      for (std::int32_t r = 0; r < replyRows; ++r) {
        for (std::int32_t c = 0; c < columnCount; ++c) {
          // Varbinds come row by row: with 3 columns, row 1, column 2 is varbind 5. The pointers
          // lead into the reply, which therefore has to live until TakeRows returns.
          values[c].push_back(&reply->varbinds[r * columnCount + c]);
        }
      }
      if (auto result = rows.TakeRows(values, nextOids)) return *result;
      // Only the names change; the NULL values stay. nextOids is complete here, since TakeRows
      // goes on only after taking a row, which sets an OID for every column.
      for (std::int32_t c = 0; c < columnCount; ++c) request.varbinds[c].SetOid(nextOids[c]);
    }
  } catch (...) {
    table.FillUp();
    return kWalkBadReply;
  }
}

int SnmpSession::WalkTableParallel(SnmpTable& table, std::int32_t version,
                                   std::string_view community, const SnmpIpAddress& address,
                                   std::uint16_t port, const std::vector<std::string>& columnOids,
                                   int perMessage, int rowsPerPass) {
  try {
    const std::vector<std::string> columns = ColumnList(columnOids);
    const auto columnCount = static_cast<int>(columns.size());
    if (columnCount == 0) return kWalkNoColumns;
    table.Clear(columnCount);
    // Keeps the division by perMessage below from dividing by zero and the message list from being
    // empty; the table is already cleared by then.
    if (perMessage < 1 || rowsPerPass < 1) return kWalkBadReply;

    // Position p asks for column p mod C; message m carries positions mV .. mV + V - 1.
    const int positions = rowsPerPass * columnCount;
    // Rounds up so that the last message may be partly filled: 2 rows of 5 columns are 10
    // positions, which at 4 per message make 3 messages of 4, 4 and 2 varbinds.
    const int messageCount = (positions + perMessage - 1) / perMessage;
    std::vector<SnmpPdu> messages(messageCount);
    for (int p = 0; p < positions; ++p) {
      SnmpPdu& message = messages[p / perMessage];
      message.version = version;
      message.community = std::string(community);
      message.pduType = kPduGetNextRequest;
      message.AddVarbind(NullVarbind(columns[p % columnCount]));
    }
    // All messages go to the same agent, but SendRequests wants one address and one port for each.
    const std::vector<SnmpIpAddress> addresses(messageCount, address);
    const std::vector<std::uint16_t> ports(messageCount, port);

    TableRowAssembler rows(table, columns, version != kSnmpVersion1);
    std::vector<std::string> nextOids;
    for (;;) {
      std::vector<std::unique_ptr<SnmpPdu>> replies = SendRequests(messages, addresses, ports);
      for (int m = 0; m < messageCount; ++m) {
        const SnmpPdu* reply = replies[m].get();
        int result = UnusableReply(reply, community);
        if (result == 0) {
          result = reply->errorStatus;
          // A differing count overrides the error status, because the lookups below index each
          // reply by the positions of its message.
          if (reply->VarbindCount() != messages[m].VarbindCount()) result = kWalkVarbindCount;
        }
        if (result == 0) continue;
        // One failed message ends the walk: nothing is taken from the other replies of this pass,
        // and the first failure in message order gives the result.
        table.FillUp();
        return version == kSnmpVersion1 && result == kErrorNoSuchName ? kWalkDone : result;
      }
      // Every position of a column asks the same OID, so the first one of each column holds
      // the column's next value.
      std::vector<std::vector<const SnmpVarbind*>> values(columns.size());
      for (int c = 0; c < columnCount; ++c) {
        // At 4 varbinds per message, column 5 is found in reply 1 at varbind 1.
        values[c].push_back(&replies[c / perMessage]->varbinds[c % perMessage]);
      }
      if (auto result = rows.TakeRows(values, nextOids)) return *result;
      for (int p = 0; p < positions; ++p) {
        // The same mapping of positions as when the messages were built, so each varbind stays
        // with its column throughout the walk.
        messages[p / perMessage].varbinds[p % perMessage].SetOid(nextOids[p % columnCount]);
      }
    }
  } catch (...) {
    table.FillUp();
    return kWalkBadReply;
  }
}

}  // namespace cvd::snmp
