// The trap definitions of the compiled MIB store copied into EventStructure, where the
// consoles look trap names up: one row per (EnterpriseOid, RequestType), rewritten whole at
// every start.
#pragma once

#include <memory>
#include <string>

#include "db/odbc/database.h"
#include "mib/store/mib_records.h"
#include "receiver/core/receiver_log.h"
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

// Inserts or updates the row of each trap of the store, in the store's order; a row that
// cannot be written is logged and skipped.
void WriteTrapDefinitions(db::Connection& connection, const _MIB_LIST& store,
                          const ReceiverLog& log);

// Loads installDir/mymibs.bin into `store` and writes its traps into EventStructure: 2000,
// 2001 (store not loaded) or 2007 (no database: the store is loaded, its traps not written).
int InitMibs(const QwrxConfig& config, const ReceiverLog& log, std::unique_ptr<_MIB_LIST>& store);

}  // namespace cvd::receiver
