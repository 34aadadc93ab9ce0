/*
 * Reads one fetched row, whose values are held as optional text and converted to numbers only when
 * asked for. Access by position goes through at(), which checks the range; access by name first
 * gets a position from indexOf. A wrong position, an unknown name and a value that does not
 * convert each end in a DbError, while Null becomes an empty text or 0 in the plain readers.
 */
#include "db/odbc/row.h"

#include <charconv>
#include <limits>

#include "db/odbc/db_error.h"

namespace cvd::db {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Independent of the process locale (the windows set LC_NUMERIC from the user's).
std::optional<double> ParseReal(std::string_view text) {
  double number = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be a number: "12abc" stops at the "a" and returns nothing, as does an
  // empty text.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return number;
}

DbError LayerError(const std::string& text) { return DbError(text, Diagnostic{}); }

}  // namespace

Row::Row(std::shared_ptr<const std::vector<std::string>> names,
         std::vector<std::optional<std::string>> values)
    : names_(std::move(names)), values_(std::move(values)) {}

const std::optional<std::string>& Row::at(std::size_t index) const {
  if (index >= values_.size()) {
    throw LayerError("column " + std::to_string(index) + " is past the last of " +
                     std::to_string(values_.size()) + " columns");
  }
  return values_[index];
}

const std::string& Row::name(std::size_t index) const {
  // Called for its range check alone; names_ has one entry for each value, as Statement::fetch
  // builds the row.
  at(index);
  return (*names_)[index];
}

std::size_t Row::indexOf(std::string_view name) const {
  for (std::size_t i = 0; i < names_->size(); ++i) {
    // Of two columns with the same name the first wins; the second can be read by position only.
    if (EqualsIgnoringCase((*names_)[i], name)) return i;
  }
  throw LayerError("the result has no column named " + std::string(name));
}

bool Row::isNull(std::size_t index) const { return !at(index).has_value(); }

std::string Row::text(std::size_t index) const { return at(index).value_or(std::string()); }

std::optional<std::string> Row::optText(std::size_t index) const { return at(index); }

std::optional<std::int64_t> Row::optInt64(std::size_t index) const {
  const auto& value = at(index);
  if (!value) return std::nullopt;
  std::string_view digits = *value;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  std::int64_t number = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The digits must reach the end of the text. "5.0" stops at the point and goes on to the
  // floating reading below, which gives 5; "5.5" truncates to 5, differs from it and is refused.
  if (ec == std::errc() && end == digits.data() + digits.size() && !digits.empty()) return number;
  // A driver may hand back an integral value in floating form ("5.0").
  if (auto real = ParseReal(digits);
      real && *real == static_cast<double>(static_cast<std::int64_t>(*real))) {
    return static_cast<std::int64_t>(*real);
  }
  throw LayerError("column " + name(index) + " holds \"" + *value + "\", not a whole number");
}

std::int64_t Row::int64(std::size_t index) const { return optInt64(index).value_or(0); }

std::int32_t Row::int32(std::size_t index) const {
  std::int64_t number = int64(index);
  // 3000000000 fits the 64-bit reading but passes 2147483647, so it is an error instead of a
  // wrapped negative number.
  if (number < std::numeric_limits<std::int32_t>::min() ||
      number > std::numeric_limits<std::int32_t>::max()) {
    throw LayerError("column " + name(index) + " holds " + std::to_string(number) +
                     ", beyond a 32-bit number");
  }
  return static_cast<std::int32_t>(number);
}

double Row::real(std::size_t index) const {
  const auto& value = at(index);
  if (!value) return 0;
  auto number = ParseReal(*value);
  if (!number)
    throw LayerError("column " + name(index) + " holds \"" + *value + "\", not a number");
  return *number;
}

}  // namespace cvd::db
