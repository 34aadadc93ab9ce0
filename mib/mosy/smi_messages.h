// What the MIB parser says about a module, turned into the lines of the compile log. Vendor
// modules commonly carry faults that MIB tools accept; those are warnings here, while a real
// syntax error fails the module. The log is read by the MIB compiler window as UTF-8, so no
// line written here carries a byte that is not.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cvd::mosy {

struct SmiMessage {
  std::string file;  // the parser's file name; empty when it names none
  int line = 0;
  int severity = 0;  // 0 internal failure, 1 major error, 2 and above tolerated errors
  std::string tag;   // the parser's name of the error ("last-subid-zero")
  std::string text;
};

// The parser's tag for a label that is used but never defined.
inline constexpr char kUnknownLabelTag[] = "object-identifier-unknown";
// The parser's tag for an imported module that no folder holds.
inline constexpr char kModuleNotFoundTag[] = "module-not-found";

// True when the message fails the module: internal failures anywhere, and in the module's own
// file the major errors other than those vendor modules commonly carry.
bool IsSerious(const SmiMessage& message, bool ownFile);

// True for a syntax error of the parser (the file is not read as the grammar says).
bool IsSyntaxError(const SmiMessage& message);

// True for the parser's one-per-byte complaint about a byte that is not ASCII in a quoted
// string; the reader reports such texts once each instead.
bool IsNonAsciiComplaint(const SmiMessage& message);

// "Error: FILE:LINE: TEXT" or "Warning: ...", ending in a line feed, made valid UTF-8.
std::string LogLine(const SmiMessage& message, bool serious);

// The log line for a module that `mibFile` needs and no MIB folder holds; `module` is
// "MODULE (imported by IMPORTER)".
std::string MissingModuleLine(const std::string& mibFile, const std::string& module);

// The text with every byte that is not part of a valid UTF-8 sequence shown as "\xNN".
std::string ValidUtf8(const std::string& text);

// A short one-line excerpt of `text` around its first byte that is not ASCII, every such byte
// shown as "\xNN"; empty when the text is plain ASCII.
std::string NonAsciiExcerpt(const std::string& text, std::size_t room = 60);

}  // namespace cvd::mosy
