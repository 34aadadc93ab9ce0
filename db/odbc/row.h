// One fetched result row: its values read by position (0 = first column) or by column name
// ignoring case (PostgreSQL hands names back in lower case, SQLite as written).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvd::db {

class Row {
 public:
  Row(std::shared_ptr<const std::vector<std::string>> names,
      std::vector<std::optional<std::string>> values);

  std::size_t size() const { return values_.size(); }
  const std::string& name(std::size_t index) const;
  // Position of the column with this name (ASCII case ignored); DbError when there is none.
  std::size_t indexOf(std::string_view name) const;

  bool isNull(std::size_t index) const;
  bool isNull(std::string_view name) const { return isNull(indexOf(name)); }

  // Text as stored; Null reads as empty, as every reader of the suite treats it.
  std::string text(std::size_t index) const;
  std::string text(std::string_view name) const { return text(indexOf(name)); }
  std::optional<std::string> optText(std::size_t index) const;
  std::optional<std::string> optText(std::string_view name) const { return optText(indexOf(name)); }

  // Numbers; Null reads as 0. A value that is not a number is a DbError.
  std::int64_t int64(std::size_t index) const;
  std::int64_t int64(std::string_view name) const { return int64(indexOf(name)); }
  std::int32_t int32(std::size_t index) const;
  std::int32_t int32(std::string_view name) const { return int32(indexOf(name)); }
  std::optional<std::int64_t> optInt64(std::size_t index) const;
  std::optional<std::int64_t> optInt64(std::string_view name) const {
    return optInt64(indexOf(name));
  }
  double real(std::size_t index) const;
  double real(std::string_view name) const { return real(indexOf(name)); }

 private:
  const std::optional<std::string>& at(std::size_t index) const;

  std::shared_ptr<const std::vector<std::string>> names_;
  std::vector<std::optional<std::string>> values_;
};

}  // namespace cvd::db
