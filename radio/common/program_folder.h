// The folder a radio program lives in, from the path it was started by (argv[0]): the
// settings file and the log lie there.
#pragma once

#include <string>
#include <string_view>

namespace cvd::radio {

// The text of `programPath` up to and including its last '/', when that '/' stands after the
// first character; otherwise "./" (a bare name, or a path whose only '/' is the first one).
std::string ProgramFolder(std::string_view programPath);

}  // namespace cvd::radio
