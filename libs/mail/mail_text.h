// The texts of one mail as they go over the wire: the header block and the message text with
// SMTP line ends and transparency applied.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace cvd::mail {

// The name in the X-Mailer header.
inline constexpr std::string_view kMailerName = "Corvida Mailer";

// "Date: <ctime of now> Local Time", From, To ("to <to>"), Subject, X-Mailer and the empty
// line that ends the header block, each line ended by CRLF. `subject` must hold no line break
// (see BlankLineBreaks).
std::string FormatHeaderBlock(std::time_t now, std::string_view from, std::string_view to,
                              std::string_view subject);

// The body as SMTP carries it: every line end (CRLF, a bare CR or a bare LF) becomes CRLF, the
// text ends with CRLF, and every line that begins with a period gets one more in front.
std::string PrepareMessageText(std::string_view body);

// True when the text holds a CR or an LF: such a text cannot go into an SMTP command.
bool HasLineBreak(std::string_view text);
// The text with every CR and LF replaced by a blank, so that it stays one header line.
std::string BlankLineBreaks(std::string_view text);

}  // namespace cvd::mail
