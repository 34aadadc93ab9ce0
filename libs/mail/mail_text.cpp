/*
 * Builds the texts of a mail as they cross the wire, keeping no state between calls.
 * FormatHeaderBlock joins the header lines and takes the date from FormatMailDate and the subject
 * from EncodeSubject, which cuts the subject into pieces and turns them into base64.
 * PrepareMessageText walks the body once, rewriting line ends, folding and doubling periods as it
 * goes. Both cutters step by CharacterLength, so a cut falls between UTF-8 characters and not
 * inside one.
 */
#include "libs/mail/mail_text.h"

#include <cstdint>
#include <cstdio>

namespace cvd::mail {

namespace {

// Octets of input per encoded word: 45 octets make 60 base64 characters, which with
// "=?UTF-8?B?" and "?=" fill the 75 characters an encoded word may have.
constexpr std::size_t kEncodedWordOctets = 45;

// Octets of the form 10xxxxxx: the mask keeps the top two bits, so 0xB6 gives 0x80 and matches,
// while the lead octet 0xC3 gives 0xC0 and does not.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the character (a UTF-8 sequence, or one octet of anything else) at text[i].
std::size_t CharacterLength(std::string_view text, std::size_t i) {
  std::size_t length = 1;
  // ASCII and a stray continuation octet count as one. The result is at least 1 whatever the
  // input, which is what lets the callers' loops end on malformed text.
  if (static_cast<unsigned char>(text[i]) >= 0xC0) {
    // Stops at the end of the text, so a sequence cut short there yields what is left of it: E2 82
    // AC gives 3, E2 82 alone gives 2.
    while (length < 4 && i + length < text.size() &&
           IsContinuation(static_cast<unsigned char>(text[i + length])))
      ++length;
  }
  return length;
}

std::string Base64(std::string_view octets) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < octets.size(); i += 3) {
    // Three octets form a 24-bit group that is read as four 6-bit digits. Missing octets stay zero
    // and their digits become '=': "M" (0x4D) gives the digits 19 and 16, so "TQ==".
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(octets[i])) << 16;
    if (i + 1 < octets.size()) group |= static_cast<unsigned char>(octets[i + 1]) << 8;
    if (i + 2 < octets.size()) group |= static_cast<unsigned char>(octets[i + 2]);
    text.push_back(kDigits[(group >> 18) & 63]);
    text.push_back(kDigits[(group >> 12) & 63]);
    text.push_back(i + 1 < octets.size() ? kDigits[(group >> 6) & 63] : '=');
    text.push_back(i + 2 < octets.size() ? kDigits[group & 63] : '=');
  }
  return text;
}

}  // namespace

std::string FormatMailDate(std::time_t now) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  // localtime_r fails when the year does not fit a tm; the date is then given in UTC.
  if (localtime_r(&now, &local) == nullptr) gmtime_r(&now, &local);
  long offset = local.tm_gmtoff / 60;
  // The sign is taken before the offset is split, because half an hour west (-30) would lose it in
  // 0 hours. An offset of -210 minutes prints as "-0330".
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char text[64] = {};
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                kDays[local.tm_wday % 7], local.tm_mday, kMonths[local.tm_mon % 12],
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, sign, offset / 60,
                offset % 60);
  return text;
}

std::string EncodeSubject(std::string_view subject) {
  if (!HasEightBit(subject)) return std::string(subject);
  std::string encoded;
  std::size_t i = 0;
  while (i < subject.size()) {
    std::size_t end = i;
    while (end < subject.size()) {
      std::size_t length = CharacterLength(subject, end);
      // The `end > i` part makes each word take at least one character, so the outer loop
      // advances. With 44 octets taken, a two-octet character would make 46 and goes to the next
      // word.
      if (end + length - i > kEncodedWordOctets && end > i) break;
      end += length;
    }
    // Readers drop the white space between adjacent encoded words, so this fold does not show up
    // in the decoded subject.
    if (!encoded.empty()) encoded.append("\r\n ");
    encoded.append("=?UTF-8?B?").append(Base64(subject.substr(i, end - i))).append("?=");
    i = end;
  }
  return encoded;
}

std::string FormatHeaderBlock(std::time_t now, std::string_view from, std::string_view to,
                              std::string_view subject, bool eightBitBody) {
  std::string header;
  header.reserve(256 + from.size() + to.size() + 2 * subject.size());
  header.append("Date: ").append(FormatMailDate(now)).append("\r\n");
  header.append("From: ").append(from).append("\r\n");
  header.append("To: ").append(to).append("\r\n");
  header.append("Subject: ").append(EncodeSubject(subject)).append("\r\n");
  header.append("MIME-Version: 1.0\r\n");
  header.append("Content-Type: text/plain; charset=UTF-8\r\n");
  header.append("Content-Transfer-Encoding: ").append(eightBitBody ? "8bit" : "7bit");
  header.append("\r\nX-Mailer: <").append(kMailerName).append(">\r\n\r\n");
  return header;
}

std::string PrepareMessageText(std::string_view body) {
  std::string text;
  text.reserve(body.size() + body.size() / 32 + 4);
  std::size_t lineLength = 0;  // octets of the current line on the wire
  std::size_t i = 0;
  while (i < body.size()) {
    char c = body[i];
    if (c == '\r' || c == '\n') {
      // The condition covers the whole && chain: CR followed by LF is consumed as one line end, so
      // it does not turn into two.
      i += c == '\r' && i + 1 < body.size() && body[i + 1] == '\n' ? 2 : 1;
      text.append("\r\n");
      lineLength = 0;
      continue;
    }
    std::size_t length = CharacterLength(body, i);
    // Checked before the period test below, so a folded piece that starts with a period is doubled
    // as well.
    if (lineLength > 0 && lineLength + length > kMaxLineOctets) {
      text.append("\r\n");
      lineLength = 0;
    }
    if (lineLength == 0 && c == '.') {
      text.push_back('.');
      // The added period counts towards the limit, so such a line carries at most 997 octets of
      // the body.
      ++lineLength;
    }
    text.append(body.substr(i, length));
    lineLength += length;
    i += length;
  }
  // An empty body becomes a single CRLF.
  if (text.empty() || text.back() != '\n') text.append("\r\n");
  return text;
}

bool HasEightBit(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > 127) return true;
  return false;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

bool FitsInPath(std::string_view address) { return address.find_first_of("\r\n>") == address.npos; }

std::string BlankLineBreaks(std::string_view text) {
  std::string blanked(text);
  for (char& c : blanked)
    if (c == '\r' || c == '\n') c = ' ';
  return blanked;
}

}  // namespace cvd::mail
