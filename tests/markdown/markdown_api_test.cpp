// GetHTMLContent: the body only, the pages' settings, a fresh numbering per call.
#include <gtest/gtest.h>

#include <memory>

#include "markdown/markdown.hpp"

namespace quillbook {
namespace {

Version V(std::string content) {
  Version v;
  v.Hash = "h";
  v.blob = std::make_shared<MemoryBlob>(std::move(content));
  return v;
}

struct ApiCase {
  const char* name;
  const char* content;
  const char* expected;
};

void PrintTo(const ApiCase& c, std::ostream* os) { *os << c.name; }

class HtmlContent : public ::testing::TestWithParam<ApiCase> {};

TEST_P(HtmlContent, ConvertsTheBody) {
  auto html = GetHTMLContent(V(GetParam().content));
  ASSERT_TRUE(html.has_value());
  EXPECT_EQ(*html, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HtmlContent, ::testing::Values(
    ApiCase{"header_block_left_out", "title: T\n---\n# Head\n", "<h1>Head</h1>\n"},
    ApiCase{"two_lines_hard_wrapped", "---\nline one\nline two\n", "<p>line one<br>\nline two</p>\n"},
    ApiCase{"no_divider_no_body", "just text\n", ""},
    ApiCase{"html_forms", "---\n***\n![i](a.png)\n", "<hr>\n<p><img src=\"a.png\" alt=\"i\"></p>\n"},
    ApiCase{"strikethrough", "---\n~~gone~~ ~one~\n", "<p><del>gone</del> <del>one</del></p>\n"}));

TEST(HtmlContentState, EveryCallNumbersFootnotesFromOne) {
  const Version v = V("---\nb[^b]\n\n[^b]: B\n");
  auto first = GetHTMLContent(V("---\na[^a] c[^c]\n\n[^a]: A\n[^c]: C\n"));
  auto second = GetHTMLContent(v);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(first->find("<li id=\"fn:2\">"), std::string::npos);
  EXPECT_NE(second->find("<sup id=\"fnref:1\"><a href=\"#fn:1\""), std::string::npos);
  EXPECT_EQ(second->find("fn:2"), std::string::npos);
  EXPECT_EQ(*GetHTMLContent(v), *second);
}

}  // namespace
}  // namespace quillbook
