// One GET, one SET or one table walk: a session on the kind's fixed local port, built for the
// request and closed (receive thread joined, sockets closed) before the result is returned.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "radio/api/radio_api.h"
#include "radio/api/value_text.h"
#include "snmp/snmp_session.h"

namespace cvd::radio {

using namespace cvd::snmp;

namespace {

// Turns the parser's exception into false, so that a bad address gives kZarnBadAddress and not the
// kZarnSnmpFailure of the callers' catch blocks.
bool ParseAddress(const char* text, SnmpIpAddress& address) {
  if (text == nullptr) return false;
  try {
    ParseIpv4Text(text, address);
    return true;
  } catch (...) {
    return false;
  }
}

SnmpPdu NewRequest(std::uint8_t type, const char* community) {
  SnmpPdu request;
  request.version = kSnmpVersion1;
  request.community = community;
  request.pduType = type;
  return request;
}

// What a GET or SET reply says before its bindings are looked at.
int JudgeReply(const SnmpPdu* reply) {
  // The null test must come first because the later ones read the reply. The status is judged
  // before errorStatus, so a marked reply is never reported as an agent error.
  if (reply == nullptr) return kZarnNoReply;
  if (reply->status != kPduStatusNormal) return kZarnMarkedReply;
  if (reply->errorStatus != 0) return kZarnAgentError;
  return kZarnSuccess;
}

// Sends the request from a session on localPort and judges the reply; the reply is handed
// out for a GET to read.
int Exchange(std::uint16_t localPort, SnmpPdu& request, const SnmpIpAddress& agent, int timeoutMs,
             int retries, std::unique_ptr<SnmpPdu>& reply) {
  // The session is local to this call and ends on return, while the reply lives on in the caller's
  // unique_ptr.
  SnmpSession session;
  // The port has to be open before the receive thread starts, and the thread has to run before the
  // request goes out, or there would be nothing to take in the reply.
  session.OpenSessionPort(localPort, timeoutMs, retries);
  session.StartReceiveThread();
  reply = session.SendRequest(request, agent, kAgentPort);
  return JudgeReply(reply.get());
}

}  // namespace

int GetObjects(const char* address, _smObj* objects, int count, const char* community,
               int timeoutMs, int retries) {
  SnmpIpAddress agent;
  if (!ParseAddress(address, agent)) return kZarnBadAddress;
  try {
    SnmpPdu request = NewRequest(kPduGetRequest, community);
    for (int i = 0; i < count; ++i) {
      SnmpVarbind varbind;
      varbind.SetOid(FieldText(objects[i].oid, sizeof objects[i].oid));
      // A GET carries only names, so each binding goes out with a null value.
      varbind.SetSyntax(kSyntaxNull);
      request.AddVarbind(varbind);
    }
    std::unique_ptr<SnmpPdu> reply;
    int result = Exchange(kGetPort, request, agent, timeoutMs, retries, reply);
    if (result != kZarnSuccess) return result;
    // The loop below indexes the reply's bindings up to count, so a shorter reply must be turned
    // away here.
    if (reply->VarbindCount() != static_cast<std::size_t>(count)) return kZarnVarbindCount;
    for (int i = 0; i < count; ++i) {
      // Bindings are matched to objects by position and the caller's oid text stays as it was. If
      // a later binding has an unsupported type, the objects before it already hold their new
      // values.
      result = ObjectFromVarbind(reply->varbinds[static_cast<std::size_t>(i)], objects[i]);
      if (result != kZarnSuccess) return result;
    }
    return kZarnSuccess;
  } catch (...) {
    return kZarnSnmpFailure;
  }
}

int SetObjects(const char* address, _smObj* objects, int count, const char* community,
               int timeoutMs, int retries) {
  SnmpIpAddress agent;
  if (!ParseAddress(address, agent)) return kZarnBadAddress;
  try {
    SnmpPdu request = NewRequest(kPduSetRequest, community);
    for (int i = 0; i < count; ++i) {
      SnmpVarbind varbind;
      // Every object is converted before anything is sent, so one bad value means that none of the
      // objects is written.
      int result = VarbindFromObject(objects[i], varbind);
      if (result != kZarnSuccess) return result;
      request.AddVarbind(varbind);
    }
    std::unique_ptr<SnmpPdu> reply;
    return Exchange(kSetPort, request, agent, timeoutMs, retries, reply);
  } catch (...) {
    return kZarnSnmpFailure;
  }
}

// On entry rowCount and columnCount hold the capacity of rows, and after a completed walk they
// hold the size found. They are updated even when the table does not fit: with room for 10 rows
// and 12 found, the caller gets kZarnTooManyRows, rowCount 12 and no cells, and can call again
// with more room.
int GetTable(const char* address, char** columnOids, _smObj** rows, int* rowCount, int* columnCount,
             const char* community, int timeoutMs, int retries) {
  SnmpIpAddress agent;
  if (!ParseAddress(address, agent)) {
    std::fputs("getTable: bad IP addr\n", stderr);
    return kZarnBadAddress;
  }
  try {
    std::vector<std::string> columns;
    // The column list has no count; a null pointer must end it.
    for (char** column = columnOids; *column != nullptr; ++column) columns.emplace_back(*column);
    SnmpTable table(false);
    SnmpSession session;
    session.OpenSessionPort(kTablePort, timeoutMs, retries);
    session.StartReceiveThread();
    if (session.WalkTable(table, kSnmpVersion2c, community, agent, kAgentPort, columns) !=
        kWalkDone)
      return kZarnSnmpFailure;

    int found = table.rows;
    int width = static_cast<int>(columns.size());
    int result = kZarnSuccess;
    // Rows are compared first, so a table too large both ways reports kZarnTooManyRows.
    if (found > *rowCount) {
      result = kZarnTooManyRows;
    } else if (width > *columnCount) {
      result = kZarnTooManyColumns;
    }
    *rowCount = found;
    *columnCount = width;
    // Testing result in both loop conditions skips the copy when the table does not fit and stops
    // it at the first cell that cannot be converted.
    for (int r = 0; r < found && result == kZarnSuccess; ++r) {
      for (int c = 0; c < width && result == kZarnSuccess; ++c) {
        const SnmpVarbind& cell = table.Cell(r, c);
        // rows is an array of row pointers, each leading to at least columnCount objects owned by
        // the caller.
        _smObj& object = rows[r][c];
        if (cell.syntax() == kSyntaxNull) {
          // A hole: the column has no object for this row's instance.
          object.type = kSyntaxNull;
          object.oid[0] = '\0';
          object.value[0] = '\0';
          continue;
        }
        // Unlike in a GET, the caller does not know the instance OIDs, and ObjectFromVarbind does
        // not write them, so they are copied here.
        CopyText(object.oid, sizeof object.oid, cell.oid());
        result = ObjectFromVarbind(cell, object);
      }
    }
    return result;
  } catch (...) {
    return kZarnSnmpFailure;
  }
}

}  // namespace cvd::radio
