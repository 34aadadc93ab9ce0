// The words of the definitions file that map to the attribute codes of a node definition, and
// the number readings the compiler uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cvd::mib {

// The base syntax code of a syntax word (compared in upper case); 0 when the word is not a
// base syntax.
std::uint8_t SyntaxCode(std::string_view word);

std::uint8_t AccessCode(std::string_view word);
std::uint8_t StatusCode(std::string_view word);

// The decimal value of a word as a 32-bit number: an optional sign, then the digits up to the
// first other character (none: 0). Larger values wrap, and a negative value keeps its 32-bit
// pattern, as enumerated values such as -1 need.
std::uint32_t DecimalValue(std::string_view word);

// The arcs of a numeric OID: decimal numbers from 0 to 4294967295 written without a sign or a
// leading zero, joined by single dots. Nothing when the text is not such an OID.
std::optional<std::vector<std::uint32_t>> ParseNumericOid(std::string_view text);

}  // namespace cvd::mib
