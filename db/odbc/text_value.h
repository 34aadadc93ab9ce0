// How text values are made fit for the database before they are bound: always valid UTF-8,
// and Text columns cut to their size without splitting a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cvd::db {

// The size of a Text column in characters. Memo columns have no limit.
inline constexpr std::size_t kTextColumnCharacters = 255;

// Returns `text` unchanged when it is valid UTF-8 without NUL characters. Otherwise every
// byte that does not belong to a well-formed UTF-8 sequence is read as a Windows-1252
// character (the code page the suite's agents and devices mostly send), and NUL becomes
// U+FFFD, so binary or legacy text is stored readably instead of being refused.
std::string ToValidUtf8(std::string_view text);

// Puts ToValidUtf8(text) into `out`, whose storage is reused when it is large enough (a bound
// parameter's buffer, written once per execution).
void AssignValidUtf8(std::string& out, std::string_view text);

// Cuts valid UTF-8 `text` to at most `maxBytes` bytes, ending on a character boundary.
std::string CutUtf8(std::string text, std::size_t maxBytes);

// Cuts valid UTF-8 `text` to at most `maxCharacters` characters (code points).
std::string CutUtf8Characters(std::string text, std::size_t maxCharacters);

}  // namespace cvd::db
