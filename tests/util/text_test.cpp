// Trimming of Unicode white space at the ends of a text.
#include <gtest/gtest.h>

#include <string_view>

#include "util/text.hpp"

namespace quillbook {
namespace {

TEST(TrimSpace, OnlyWholeWhiteSpaceCharactersAtTheEnds) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"\xc2\xa0", ""},
      {"\xe2\x80\x80x\xe2\x80\x8a", "x"},
      {"\xe3\x80\x80 a\xe2\x80\xa8", "a"},
      {"\xe2\x80\x8b", "\xe2\x80\x8b"},  // zero width space is not White_Space
      {"\xe2\x80", "\xe2\x80"},          // a cut sequence stays
      {"\xc2", "\xc2"},
      {" a b ", "a b"},
      {"x\xc2\xa0 ", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::TrimSpace(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quillbook
