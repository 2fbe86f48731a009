// NormalizeLabel: link labels folded to their matching form.
#include <gtest/gtest.h>

#include "markdown/inlines.hpp"

namespace quillbook::markdown {
namespace {

/// A label and its normalized form.
struct LabelCase {
  const char* input;
  const char* expected;
};

TEST(NormalizeLabel, FoldsCaseAndCollapsesWhiteSpace) {
  const LabelCase cases[] = {
      {"Foo Bar", "foo bar"},
      {"  foo \t\n bar  ", "foo bar"},
      {"\xe1\xba\x9e", "ss"},  // capital sharp s folds to "ss"
      {"Stra\xc3\x9f"
       "e",
       "strasse"},
      {"\xce\xa3\xce\x91\xce\xa3", "\xcf\x83\xce\xb1\xcf\x83"},  // final and non-final sigma fold alike
      {"\xe2\x84\xaa", "k"},                                     // Kelvin sign
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeLabel(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace quillbook::markdown
