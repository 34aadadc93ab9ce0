// A value bound to a statement's "?" marker. Every value a program puts into a statement
// goes through one of these, so no text can change what the statement does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace cvd::db {

// A text meant for a Memo (long text) column: bound whole, never cut.
struct Memo {
  std::string text;
};

class Param {
 public:
  struct Null {};
  struct Text {
    std::string text;
  };
  // A text bound like Text without a copy into the parameter: the caller keeps it alive until
  // the statement has run (rows written in bulk from records that outlive the execute).
  struct TextView {
    std::string_view text;
  };
  using Value = std::variant<Null, Text, TextView, Memo, std::int32_t, std::int64_t, double>;

  Param(std::nullptr_t) {}
  Param(std::nullopt_t) {}
  // Text: made valid UTF-8 and cut to 255 characters when bound (text_value.h).
  Param(std::string_view text) : value_(Text{std::string(text)}) {}
  Param(const std::string& text) : value_(Text{text}) {}
  Param(const char* text) : value_(Text{text ? std::string(text) : std::string()}) {
    if (!text) value_ = Null{};
  }
  Param(TextView text) : value_(text) {}
  Param(Memo memo) : value_(std::move(memo)) {}
  Param(std::int32_t number) : value_(number) {}
  Param(std::uint32_t number) : value_(std::int64_t{number}) {}
  Param(std::int64_t number) : value_(number) {}
  Param(double number) : value_(number) {}
  template <class T>
  Param(const std::optional<T>& maybe) {
    if (maybe) *this = Param(*maybe);
  }

  const Value& value() const { return value_; }

 private:
  Value value_ = Null{};
};

}  // namespace cvd::db
