// "%textconv" and "%es" lines, and syntax words that name a textual convention.
#include <algorithm>

#include "mib/compiler/code_tables.h"
#include "mib/compiler/compile_session.h"

namespace cvd::mib {
namespace {

// How many conventions a syntax word is followed through before it counts as unknown; this
// also ends a loop of conventions that name each other.
constexpr int kMaxConventionSteps = 4;

_MIB_TEXT_CONV* FindConvention(std::vector<_MIB_TEXT_CONV>& conventions, std::string_view name) {
  auto found = std::find_if(conventions.begin(), conventions.end(),
                            [&](const _MIB_TEXT_CONV& c) { return c.name == name; });
  return found != conventions.end() ? &*found : nullptr;
}

}  // namespace

MP_STATUS CompileSession::AddTextualConvention(const DefinitionLine& line, std::uint32_t moduleId) {
  if (_MIB_TEXT_CONV* existing = FindConvention(store_.textualConventions, line.words[0])) {
    existing->syntax = line.words[1];
    return MP_SUCCESS;
  }
  store_.textualConventions.push_back({moduleId, line.words[1], line.words[0], {}});
  return MP_SUCCESS;
}

MP_STATUS CompileSession::AddTcEnumValue(const DefinitionLine& line) {
  _MIB_TEXT_CONV* convention = FindConvention(store_.textualConventions, line.words[0]);
  if (convention == nullptr) return MP_INCOMPLETE_MIB;
  std::uint32_t value = DecimalValue(line.words[2]);
  auto& enums = convention->enums;
  auto existing = std::find_if(enums.begin(), enums.end(),
                               [&](const _MIB_ENUM_VALUE& e) { return e.value == value; });
  if (existing != enums.end()) {
    existing->label = line.words[1];
  } else {
    enums.push_back({value, line.words[1]});
  }
  return MP_SUCCESS;
}

// The syntax code of a word, following textual conventions to their base syntax. Each name is
// looked up from the head of the list.
std::uint8_t CompileSession::ResolveSyntax(const std::string& word) const {
  std::uint8_t code = SyntaxCode(word);
  std::string_view current = word;
  for (int step = 0; code == kSyntaxUnknown && step < kMaxConventionSteps; ++step) {
    const _MIB_TEXT_CONV* convention = FindConvention(store_.textualConventions, current);
    if (convention == nullptr) break;
    current = convention->syntax;
    code = SyntaxCode(current);
  }
  return code;
}

}  // namespace cvd::mib
