#include "receiver/core/varbind_text.h"

#include <charconv>
#include <cstdlib>

#include "db/odbc/text_value.h"
#include "mib/store/tree_queries.h"
#include "platform/text/hex_text.h"
#include "receiver/core/receiver_log.h"

namespace cvd::receiver {

namespace {

constexpr std::size_t kTextBuffer = 1024;

// True when text is valid UTF-8 holding no control characters but tab, CR and LF.
bool IsPrintableText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if ((byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7f) {
        return false;
      }
      ++i;
      continue;
    }
    std::size_t length = byte >= 0xf0 && byte <= 0xf4 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc2 ? 2 : 0;
    if (length == 0 || (length == 2 && byte > 0xdf) || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
    }
    auto second = static_cast<unsigned char>(text[i + 1]);
    if ((byte == 0xe0 && second < 0xa0) || (byte == 0xed && second > 0x9f) ||
        (byte == 0xf0 && second < 0x90) || (byte == 0xf4 && second > 0x8f)) {
      return false;
    }
    i += length;
  }
  return true;
}

// Cut to at most `size` bytes without splitting a character.
std::string Cut(std::string text, std::size_t size) { return db::CutUtf8(std::move(text), size); }

std::string_view AsChars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::string BlankApostrophes(std::string text) {
  for (char& c : text) {
    if (c == '\'') c = ' ';
  }
  return text;
}

std::string EscapeControlBytes(std::string_view text) {
  // C0 bytes never occur inside a UTF-8 sequence: they are escaped first, byte by byte, so
  // that a zero byte is kept as "\x00" before the text is made valid UTF-8.
  std::string c0;
  c0.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7f) {
      c0 += StringPrintf("\\x%02X", byte);
    } else {
      c0 += c;
    }
  }
  // In valid UTF-8 a C1 control is the lead byte 0xC2 and a second byte of 0x80-0x9F.
  const std::string valid = db::ToValidUtf8(c0);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const auto next = i + 1 < valid.size() ? static_cast<unsigned char>(valid[i + 1]) : 0;
    if (static_cast<unsigned char>(valid[i]) == 0xC2 && next >= 0x80 && next <= 0x9F) {
      out += StringPrintf("\\x%02X", next);
      ++i;
    } else {
      out += valid[i];
    }
  }
  return out;
}

std::string OctetsText(std::string_view octets) {
  if (IsPrintableText(octets)) return std::string(octets);
  return HexBytes({reinterpret_cast<const std::uint8_t*>(octets.data()), octets.size()}, " ");
}

void AssignValueText(const snmp::SnmpVarbind& varbind, std::string& text) {
  // Written into `text` in place: the trap thread keeps its records from trap to trap, and a
  // value that fits the text's room costs no allocation.
  char digits[24];
  auto number = [&](auto value) {
    text.assign(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  };
  auto octets = [&](std::size_t most) {
    const std::string_view bytes = AsChars(varbind.octets());
    if (IsPrintableText(bytes)) {
      text.assign(bytes);
    } else {
      text = HexBytes(varbind.octets(), " ");
    }
    text = Cut(std::move(text), most);
  };
  switch (varbind.syntax()) {
    case snmp::kSyntaxInteger:
      return number(static_cast<std::int32_t>(varbind.value()));
    case snmp::kSyntaxOctetString:
      octets(kMaxValueText);
      text = BlankApostrophes(std::move(text));
      return;
    case snmp::kSyntaxBitString:
    case snmp::kSyntaxOpaque:
    case snmp::kSyntaxNsapAddress:
      return octets(kMaxValueText);
    case snmp::kSyntaxObjectId:
      text.assign(AsChars(varbind.octets()));
      return;
    case snmp::kSyntaxIpAddress:
      text = varbind.ipAddress().ToText();
      return;
    case snmp::kSyntaxCounter32:
    case snmp::kSyntaxGauge32:
    case snmp::kSyntaxTimeTicks:
    case snmp::kSyntaxUInteger32:
      return number(static_cast<std::uint32_t>(varbind.value()));
    case snmp::kSyntaxCounter64:
      return number(varbind.value());
    default:
      text.clear();
  }
}

std::string ValueText(const snmp::SnmpVarbind& varbind) {
  std::string text;
  AssignValueText(varbind, text);
  return text;
}

const char* GenericTrapName(int code) {
  static constexpr const char* kNames[] = {
      "coldStart",       "warmStart",         "linkDown", "linkUp", "authenticationFailure",
      "egpNeighborLoss", "enterpriseSpecific"};
  if (code < 0 || code > 6) return "Unknown";
  return kNames[code];
}

void AssignVarbindsText(const TrapRecord& record, const _MIB_LIST* store, std::string& text) {
  text.clear();
  const std::size_t count = record.varbinds.size();
  for (std::size_t i = 0; i < count; ++i) {
    const VarbindText& binding = record.varbinds[i];
    const mib::MibNode* node = nullptr;
    if (store != nullptr && store->root) {
      node = mib::FindNodeGivenOid(binding.oid, store->root.get());
    }
    // Each entry is appended in place, piece by piece: this runs for every binding of every
    // stored trap, and a formatted print or a string per entry costs more than the rest of
    // the text together. An entry that turns out too long is taken back and cut.
    const std::size_t before = text.size();
    std::size_t reserve = 8;
    if (node != nullptr) {
      const std::string* label = nullptr;
      char* end = nullptr;
      long long number = std::strtoll(binding.value.c_str(), &end, 10);
      bool isNumber = !binding.value.empty() && end != nullptr && *end == '\0';
      for (const _MIB_ENUM_VALUE& e : node->enums) {
        if (isNumber && static_cast<long long>(static_cast<std::int32_t>(e.value)) == number) {
          label = &e.label;
          break;
        }
      }
      text.append(node->name).append(1, '=').append(binding.value);
      if (label != nullptr) text.append(1, '(').append(*label).append(1, ')');
    } else {
      text.append("vb").append(std::to_string(i + 1)).append(1, '=').append(binding.value);
      reserve = 16;
    }
    if (text.size() + reserve >= kTextBuffer) {
      // Too long for what is left: its beginning still tells what it was.
      std::string entry = text.substr(before);
      text.resize(before);
      if (before + reserve < kTextBuffer)
        text += Cut(std::move(entry), kTextBuffer - reserve - before - 1);
      break;
    }
    if (i + 1 < count) text += ", ";
  }
  text = Cut(std::move(text), kMaxVarbindsText);
}

std::string VarbindsText(const TrapRecord& record, const _MIB_LIST* store) {
  std::string text;
  AssignVarbindsText(record, store, text);
  return text;
}

}  // namespace cvd::receiver
