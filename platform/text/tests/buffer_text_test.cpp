/*
 * Checks StripAtNul against a table of texts with and without NULs.
 */
#include "platform/text/buffer_text.h"

#include <gtest/gtest.h>

#include <string>

namespace cvd {
namespace {

TEST(StripAtNulTest, KeepsTheTextBeforeTheFirstNul) {
  struct Case {
    // Rows with NULs give their length, because a bare literal would end at the first.
    std::string text, kept;
  } cases[] = {
      {"cvdSupport", "cvdSupport"},
      {std::string("\0abc", 4), ""},
      {std::string("Routers\0\0\0\0", 11), "Routers"},
      {std::string("a\0b\0", 4), "a"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StripAtNul(c.text), c.kept);
}

}  // namespace
}  // namespace cvd
