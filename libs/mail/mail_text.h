// The texts of one mail as they go over the wire: the header block and the message text with
// SMTP line ends, line length limit and transparency applied.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace cvd::mail {

// The name in the X-Mailer header.
inline constexpr std::string_view kMailerName = "Corvida Mailer";

// Longest line SMTP carries, line end not counted (RFC 5321 4.5.3.1.6).
inline constexpr std::size_t kMaxLineOctets = 998;

// Date (RFC 5322, local time), From, To, Subject (RFC 2047 encoded when not ASCII), the MIME
// headers of UTF-8 plain text (8bit transfer encoding when eightBitBody, else 7bit), X-Mailer
// and the empty line that ends the header block, each line ended by CRLF. `subject` must hold
// no line break (see BlankLineBreaks).
std::string FormatHeaderBlock(std::time_t now, std::string_view from, std::string_view to,
                              std::string_view subject, bool eightBitBody = true);

// "Tue, 14 Nov 2023 22:13:20 +0100": the local time and its offset from UTC, in English
// whatever the locale.
std::string FormatMailDate(std::time_t now);

// The subject as it may stand in the header: ASCII text as it is, anything else as RFC 2047
// encoded words (UTF-8, base64) of at most 75 characters each, folded onto continuation lines,
// never splitting a character between two words.
std::string EncodeSubject(std::string_view subject);

// The body as SMTP carries it: every line end (CRLF, a bare CR or a bare LF) becomes CRLF, the
// text ends with CRLF, a line longer than kMaxLineOctets is folded onto further lines (never
// inside a UTF-8 character), and every line that begins with a period gets one more in front.
std::string PrepareMessageText(std::string_view body);

// True when the text holds an octet above 127.
bool HasEightBit(std::string_view text);
// True when the text holds a CR or an LF: such a text cannot go into an SMTP command.
bool HasLineBreak(std::string_view text);
// True when the address can stand between the angle brackets of MAIL or RCPT: no line break
// and no '>' that would end the path early and let the rest pass as parameters.
bool FitsInPath(std::string_view address);
// The text with every CR and LF replaced by a blank, so that it stays one header line.
std::string BlankLineBreaks(std::string_view text);

}  // namespace cvd::mail
