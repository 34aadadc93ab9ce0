/*
 * Turns words of a definitions file into attribute codes and numbers. The three code functions
 * search constant tables through one shared Lookup, and each supplies its own code for a word that
 * is not found. The two number readers differ in strictness: DecimalValue takes what it can and
 * wraps, while ParseNumericOid refuses the whole text at the first bad arc. Nothing here keeps
 * state between calls.
 */
#include "mib/compiler/code_tables.h"

#include <cctype>
#include <span>
#include <string>

#include "mib/store/mib_records.h"

namespace cvd::mib {
namespace {

struct WordCode {
  std::string_view word;
  std::uint8_t code;
};

// Entries must be in upper case, because SyntaxCode converts the word before it searches.
constexpr WordCode kExactSyntaxWords[] = {
    {"INTEGER", kSyntaxInteger},
    {"BIT", kSyntaxBitString},
    {"BITS", kSyntaxBits},
    {"NULL", kSyntaxNull},
    {"IPADDRESS", kSyntaxIpAddress},
    {"COUNTER", kSyntaxCounter},
    {"GAUGE", kSyntaxGauge},
    {"TIMETICKS", kSyntaxTimeTicks},
    {"UINTEGER32", kSyntaxUInteger32},
    {"OPAQUE", kSyntaxOpaque},
    {"NSAPADDRESS", kSyntaxNsapAddress},
    {"COUNTER64", kSyntaxCounter64},
    {"NETWORKADDRESS", kSyntaxNetworkAddress},
    {"", kSyntaxObjectId},
    {"OBJECT-ID", kSyntaxObjectId},
    {"OBJECTID", kSyntaxObjectId},
    {"AGGREGATE", kSyntaxAggregate},
};

// Matched exactly as written: "Read-Only" is not found and gives kAccessOther.
constexpr WordCode kAccessWords[] = {
    {"not-accessible", kAccessNotAccessible},
    {"accessible-for-notify", kAccessForNotify},
    {"read-only", kAccessReadOnly},
    {"read-write", kAccessReadWrite},
    {"read-create", kAccessReadCreate},
    {"write-only", kAccessWriteOnly},
    {"", kAccessNone},
};

constexpr WordCode kStatusWords[] = {
    {"current", kStatusCurrent}, {"deprecated", kStatusDeprecated}, {"obsolete", kStatusObsolete}};

std::optional<std::uint8_t> Lookup(std::span<const WordCode> table, std::string_view word) {
  for (const WordCode& entry : table) {
    if (entry.word == word) return entry.code;
  }
  return std::nullopt;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::uint8_t SyntaxCode(std::string_view word) {
  std::string upper(word);
  // toupper is undefined for negative values other than EOF, so a char above 127 has to pass
  // through unsigned char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // "STRING" anywhere in the word wins over the words after "BITS" (none of the words before
  // it contains it), so a convention such as DisplayString is never looked up.
  if (upper.find("STRING") != std::string::npos) return kSyntaxString;
  return Lookup(kExactSyntaxWords, upper).value_or(kSyntaxUnknown);
}

std::uint8_t AccessCode(std::string_view word) {
  return Lookup(kAccessWords, word).value_or(kAccessOther);
}

std::uint8_t StatusCode(std::string_view word) {
  return Lookup(kStatusWords, word).value_or(kStatusMandatory);
}

std::uint32_t DecimalValue(std::string_view word) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < word.size() && (word[pos] == '-' || word[pos] == '+')) negative = word[pos++] == '-';
  std::uint32_t value = 0;
  // Unsigned arithmetic wraps modulo 2^32, so "4294967296" gives 0.
  for (; pos < word.size() && IsDigit(word[pos]); ++pos) value = value * 10 + (word[pos] - '0');
  return negative ? 0u - value : value;
}

std::optional<std::vector<std::uint32_t>> ParseNumericOid(std::string_view text) {
  std::vector<std::uint32_t> arcs;
  std::size_t pos = 0;
  for (;;) {
    std::size_t end = text.find('.', pos);
    std::string_view arc = text.substr(pos, end == std::string_view::npos ? end : end - pos);
    // An empty arc comes from empty text, a dot at either end or two dots in a row. Ten digits are
    // enough for 4294967295, and the limit keeps the 64-bit sum below from overflowing. "0" alone
    // passes, "01" does not.
    if (arc.empty() || arc.size() > 10 || (arc.size() > 1 && arc[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : arc) {
      if (!IsDigit(c)) return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value > 0xFFFFFFFFu) return std::nullopt;
    arcs.push_back(static_cast<std::uint32_t>(value));
    if (end == std::string_view::npos) return arcs;
    pos = end + 1;
  }
}

}  // namespace cvd::mib
