// The trap definitions of the compiled MIB store copied into EventStructure, where the
// consoles look trap names up: one row per (EnterpriseOid, RequestType), rewritten whole at
// every start, as soon as the database answers.
#pragma once

#include <memory>
#include <string>

#include "mib/store/mib_records.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/run_hooks.h"
#include "receiver/core/trapsink.h"

namespace cvd::receiver {

// The longest text of one of the two variable-name columns.
inline constexpr std::size_t kVarBindColumn = 255;

// A definition's variable names joined with ", " into VarBind1, continued in VarBind2; names
// that fit in neither are left out and not counted.
struct VarBindColumns {
  std::string varBind1;
  std::string varBind2;
  std::int32_t varCount = 0;
};
VarBindColumns JoinVariableNames(const std::vector<std::string>& names);

// Inserts or updates the row of each trap of the store, in the store's order, on a connection
// of its own. A database that cannot be reached is connected again, and one that is locked
// (or slower than a statement's time-out) is waited for and the same row tried again, with
// growing waits, until every row is written or `wait` says the receiver stops; a row the
// database refuses otherwise is logged and skipped.
void WriteTrapDefinitions(const QwrxConfig& config, const _MIB_LIST& store, const ReceiverLog& log,
                          const StopWait& wait);

// Loads installDir/mymibs.bin into `store`: 2000, or 2001 when it cannot be loaded. The
// database is not touched: the definitions go in through WriteTrapDefinitions.
int InitMibs(const QwrxConfig& config, const ReceiverLog& log, std::unique_ptr<_MIB_LIST>& store);

}  // namespace cvd::receiver
