// Unescape: backslash escapes and character references resolved.
#include <gtest/gtest.h>

#include "markdown/inlines.hpp"

namespace quillbook::markdown {
namespace {

/// Input of Unescape and its result.
struct UnescapeCase {
  const char* input;
  const char* expected;
};

TEST(Unescape, ResolvesEscapesAndReferences) {
  const UnescapeCase cases[] = {
      {"a\\*b", "a*b"},
      {"a\\b", "a\\b"},
      {"\\\\", "\\"},
      {"&amp;&lt;", "&<"},
      {"&amp", "&amp"},
      {"&#65;&#x41;&#X61;", "AAa"},
      {"&#1234567;", "\xef\xbf\xbd"},
      {"&#12345678;", "&#12345678;"},
      {"&#xD800;", "\xef\xbf\xbd"},
      {"&#;", "&#;"},
      {"\\&amp;", "&amp;"},
  };
  for (const auto& c : cases) EXPECT_EQ(Unescape(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace quillbook::markdown
