#include "libs/mail/mail_text.h"

namespace cvd::mail {

std::string FormatHeaderBlock(std::time_t now, std::string_view from, std::string_view to,
                              std::string_view subject) {
  // ctime's text without its line end: "Wed Jun 30 21:49:08 1993".
  char buffer[32] = {};
  std::string date = ctime_r(&now, buffer) != nullptr ? std::string(buffer, 24) : std::string();
  std::string header;
  header.reserve(96 + from.size() + 2 * to.size() + subject.size());
  header.append("Date: ").append(date).append(" Local Time\r\n");
  header.append("From: ").append(from).append("\r\n");
  header.append("To: ").append(to).append(" <").append(to).append(">\r\n");
  header.append("Subject: ").append(subject).append("\r\n");
  header.append("X-Mailer: <").append(kMailerName).append(">\r\n\r\n");
  return header;
}

std::string PrepareMessageText(std::string_view body) {
  std::string text;
  text.reserve(body.size() + body.size() / 32 + 4);
  bool lineStart = true;
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
      text.append("\r\n");
      lineStart = true;
      continue;
    }
    if (lineStart && c == '.') text.push_back('.');
    text.push_back(c);
    lineStart = false;
  }
  if (!lineStart || text.empty()) text.append("\r\n");
  return text;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

std::string BlankLineBreaks(std::string_view text) {
  std::string blanked(text);
  for (char& c : blanked)
    if (c == '\r' || c == '\n') c = ' ';
  return blanked;
}

}  // namespace cvd::mail
