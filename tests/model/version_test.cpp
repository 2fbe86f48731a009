// A version's content, shared by its copies, and GetHTMLContent: its body (never
// its header block) with the pages' settings.
#include <gtest/gtest.h>

#include "model/version.hpp"
#include "support/records.hpp"

namespace quillbook {
namespace {

using testing::MakeVersion;

// A copied version shares its bytes with the original.
TEST(Version, CopiesShareTheContent) {
  const Version v = MakeVersion("shared");
  const Version copy = v;
  const auto a = v.Load();
  const auto b = copy.Load();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->get(), b->get());
  EXPECT_EQ(**b, "shared");
}

TEST(HtmlContent, ConvertsTheBodyOnly) {
  const struct {
    const char* content;
    const char* expected;
  } cases[] = {
      {"title: T\n---\n# Head\n", "<h1>Head</h1>\n"},
      {"---\nline one\nline two\n", "<p>line one<br>\nline two</p>\n"},
      {"a: b\n---\n", ""},
      {"# Plain page\n\ntext\n", "<h1>Plain page</h1>\n<p>text</p>\n"},  // no header block
      {"title: x\n", "<p>title: x</p>\n"},
  };
  for (const auto& c : cases) {
    auto html = GetHTMLContent(MakeVersion(c.content));
    ASSERT_TRUE(html.has_value()) << c.content;
    EXPECT_EQ(*html, c.expected) << c.content;
  }
}

}  // namespace
}  // namespace quillbook
