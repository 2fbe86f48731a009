// ToPageHTML: the pages' settings on a body view, a fresh numbering per call.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "markdown/markdown.hpp"

namespace quillbook {
namespace {

// Each row pairs a Markdown body with the exact HTML expected from ToPageHTML, and the
// parameterised test compares the whole string, so even a changed newline fails it. Two separate
// tests cover what such a row cannot show: where reading of the view stops, and whether one call
// affects the next.
struct ApiCase {
  const char* name;
  const char* body;
  const char* expected;
};

void PrintTo(const ApiCase& c, std::ostream* os) { *os << c.name; }

class PageHtml : public ::testing::TestWithParam<ApiCase> {};

TEST_P(PageHtml, ConvertsTheBody) {
  auto html = markdown::ToPageHTML(GetParam().body);
  ASSERT_TRUE(html.has_value());
  EXPECT_EQ(*html, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PageHtml, ::testing::Values(
    ApiCase{"empty", "", ""},
    ApiCase{"two_lines_hard_wrapped", "line one\nline two\n", "<p>line one<br>\nline two</p>\n"},
    ApiCase{"html_forms", "***\n![i](a.png)\n", "<hr>\n<p><img src=\"a.png\" alt=\"i\"></p>\n"},
    ApiCase{"strikethrough", "~~gone~~ ~one~\n", "<p><del>gone</del> <del>one</del></p>\n"}));

TEST(PageHtmlView, ReadsOnlyTheViewedBytes) {
  // The body is a view into a larger text: what follows it is not converted.
  const std::string text = "title: T\n---\n# Head\nTAIL";
  // The title line takes 9 bytes and the dashes 4, so the body starts at 13; "# Head\n" is 7
  // bytes, which leaves TAIL just past the end of the view.
  const std::string_view body = std::string_view(text).substr(13, 7);
  auto html = markdown::ToPageHTML(body);
  ASSERT_TRUE(html.has_value());
  EXPECT_EQ(*html, "<h1>Head</h1>\n");
}

TEST(PageHtmlState, EveryCallNumbersFootnotesFromOne) {
  const std::string_view b = "b[^b]\n\n[^b]: B\n";
  // Two footnotes here, so a counter carried over between calls would give the next call's only
  // note number 3 instead of 1.
  auto first = markdown::ToPageHTML("a[^a] c[^c]\n\n[^a]: A\n[^c]: C\n");
  auto second = markdown::ToPageHTML(b);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(first->find("<li id=\"fn:2\">"), std::string::npos);
  EXPECT_NE(second->find("<sup id=\"fnref:1\"><a href=\"#fn:1\""), std::string::npos);
  EXPECT_EQ(second->find("fn:2"), std::string::npos);
  EXPECT_EQ(*markdown::ToPageHTML(b), *second);
}

}  // namespace
}  // namespace quillbook
