// How the reg tool writes values as text and reads them back from its command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"

namespace cvd::regtool {

// "REG_SZ", "REG_DWORD", ...; other type numbers as "REG_0x<hex>".
std::string TypeName(reg::ValueType type);
// The five writable types by name, ignoring case.
std::optional<reg::ValueType> ParseTypeName(std::string_view name);

// The data column of `reg query`: texts as they are, REG_DWORD as 0x-hex, REG_MULTI_SZ
// joined with "\0", anything else as upper-case hex bytes.
std::string QueryText(const reg::Value& value);

// Reads the /d text of `reg add` into a value of the given type. REG_MULTI_SZ items are
// separated by `separator` ("\0" unless /s names another). On bad data, error says why.
std::optional<reg::Value> ParseData(reg::ValueType type, std::string_view data,
                                    std::string_view separator, std::string& error);

// One value line of an export file: "name"=data, or @=data for the default value.
std::string ExportLine(std::string_view name, const reg::Value& value);

}  // namespace cvd::regtool
