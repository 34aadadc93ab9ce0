// Record sets over the radio tables: CRSEquipment reads Equipment rows with a filter and a
// sort; CRSNetAvail and CRSPerfStats append rows, one stored row at a time (no transaction,
// so every stored row stays when a later one fails). All of them work on the connection of
// the database object that owns them and throw cvd::db::DbError.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/odbc/database.h"
#include "radio/database/radio_records.h"

namespace cvd::radio {

class CRSEquipment {
 public:
  explicit CRSEquipment(db::Connection& connection) : connection_(connection) {}

  // The request of the next Open or Requery. The filter is a WHERE condition whose values
  // come in `params`; without a sort the rows come by EquipmentID.
  void SetFilter(std::string filter, std::vector<db::Param> params = {});
  void SetSort(std::string sort);

  void Open();
  void Requery() { Open(); }
  void Close();
  bool IsOpen() const { return open_; }

  bool IsEOF() const { return position_ >= rows_.size(); }
  void MoveNext() { ++position_; }
  const EquipmentRecord& record() const { return rows_.at(position_); }
  std::size_t size() const { return rows_.size(); }

 private:
  db::Connection& connection_;
  std::string filter_;
  std::vector<db::Param> params_;
  std::string sort_;
  std::vector<EquipmentRecord> rows_;
  std::size_t position_ = 0;
  bool open_ = false;
};

// A table opened for appending only.
class AppendOnlySet {
 public:
  AppendOnlySet(db::Connection& connection, std::string table, std::vector<std::string> columns);

  // Checks that the table is there with its columns, and whether rows can be added.
  void Open();
  void Close() { open_ = false; }
  bool IsOpen() const { return open_; }
  bool CanAppend() const { return canAppend_; }
  const std::string& table() const { return table_; }

 protected:
  // Stores one row, values in column order.
  void Append(const std::vector<db::Param>& values);

 private:
  db::Connection& connection_;
  std::string table_;
  std::vector<std::string> columns_;
  std::string insert_;
  bool open_ = false;
  bool canAppend_ = false;
};

class CRSNetAvail : public AppendOnlySet {
 public:
  explicit CRSNetAvail(db::Connection& connection);
  void Add(const AvailRecord& record);
};

class CRSPerfStats : public AppendOnlySet {
 public:
  explicit CRSPerfStats(db::Connection& connection);
  void Add(const PerfSample& sample);
};

}  // namespace cvd::radio
