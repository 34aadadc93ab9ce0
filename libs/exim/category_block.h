// One trap category as a category file holds it: its details and its items in file order.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace cvd::exim {

// On import, folder and fileName together identify the file; an existing row with both is reused.
struct FileItem {
  std::string fileName{};
  std::string folder{};
  std::int32_t severity = 0;
  std::string description{};
  std::string recommendedAction{};
};

// Identified on import by key and value together.
struct RegistryItem {
  std::string key{};
  std::string value{};
  std::int32_t severity = 0;
  std::string description{};
  std::string recommendedAction{};
};

// On import every field but comments is part of the identity, so events that differ only in
// comments share one row.
struct EventItem {
  std::int32_t logType = 0;
  std::int32_t eventType = 0;
  std::int32_t catId = 0;
  std::string source{};
  std::string computer{};
  std::int32_t eventId = 0;
  std::string user{};
  std::int32_t severity = 0;
  std::string description{};
  std::string comments{};
};

// All six fields form the identity on import.
struct TrapItem {
  std::string source{};
  std::string entOid{};
  std::int32_t genericId = 0;
  std::int32_t specificId = 0;
  std::int32_t severity = 0;
  std::string varBind{};
};

using CategoryItem = std::variant<FileItem, RegistryItem, EventItem, TrapItem>;

// A block with an empty name is dropped by ReadCategoryFile.
struct CategoryBlock {
  std::string name{};
  std::string description{};
  std::int32_t severity = 0;
  std::vector<CategoryItem> items{};
};

}  // namespace cvd::exim
