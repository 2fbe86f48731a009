// Adversarial block structures finish with the right output at moderate
// sizes (speed is measured by the benchmark, not here): deep nesting, wide and
// long tables, the table output cap, many footnotes and references.
#include <gtest/gtest.h>

#include <string>

#include "block_cases.hpp"

namespace quillbook::markdown::testing {
namespace {

std::string Repeat(std::string_view s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out.append(s);
  return out;
}

/// Equal strings; on a difference, the position and a short excerpt (outputs here are large).
::testing::AssertionResult SameText(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << ", first difference at " << i << ": \"" << actual.substr(i, 40)
                                       << "\" instead of \"" << expected.substr(i, 40) << "\"";
}

std::size_t Count(std::string_view haystack, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t p = haystack.find(needle); p != std::string_view::npos; p = haystack.find(needle, p + 1)) ++n;
  return n;
}

TEST(BlockRobustness, FiftyThousandNestedQuotes) {
  const int n = 50000;
  EXPECT_TRUE(SameText(Convert(Repeat(">", n) + " a\n", Mode::Soft),
                       Repeat("<blockquote>\n", n) + "<p>a</p>\n" + Repeat("</blockquote>\n", n)));
}

TEST(BlockRobustness, ListsNestedTenThousandDeep) {
  const int n = 10000;
  std::string expected = "<ul>\n<li>" + Repeat("\n<ul>\n<li>", n - 1) + "a" + Repeat("</li>\n</ul>\n", n);
  EXPECT_TRUE(SameText(Convert(Repeat("- ", n) + "a\n", Mode::Soft), expected));
  // Blank lines inside the deepest item, then a line continuing it.
  std::string deep = Repeat("- ", n) + "a\n" + Repeat("\n", n) + std::string(2 * n, ' ') + "b\n";
  std::string out = Convert(deep, Mode::Soft);
  EXPECT_NE(out.find("<li>\n<p>a</p>\n<p>b</p>\n</li>"), std::string::npos);
  EXPECT_EQ(Count(out, "<ul>"), static_cast<std::size_t>(n));
}

TEST(BlockRobustness, ListsNestedByIndentation) {
  const int n = 1000;
  std::string in;
  for (int i = 0; i < n; ++i) in += std::string(2 * static_cast<std::size_t>(i), ' ') + "- a\n";
  std::string out = Convert(in, Mode::Soft);
  EXPECT_EQ(Count(out, "<li>a"), static_cast<std::size_t>(n));
  EXPECT_EQ(Count(out, "</ul>"), static_cast<std::size_t>(n));
}

TEST(BlockRobustness, TableOfTenThousandRows) {
  std::string in = "| a | b |\n|---|:-:|\n" + Repeat("| x | y |\n", 10000);
  std::string out = Convert(in, Mode::Soft);
  EXPECT_EQ(Count(out, "<tr>"), 10001u);
  EXPECT_EQ(Count(out, "<td style=\"text-align:center\">y</td>"), 10000u);
}

TEST(BlockRobustness, TableOfFiveThousandColumns) {
  std::string in = "|" + Repeat("h|", 5000) + "\n|" + Repeat("-|", 5000) + "\n|" + Repeat("c|", 5000) + "\n";
  std::string out = Convert(in, Mode::Soft);
  EXPECT_EQ(Count(out, "<th>h</th>"), 5000u);
  EXPECT_EQ(Count(out, "<td>c</td>"), 5000u);
}

// Rows shorter than the head are filled with empty cells, at most 100,000 per
// document; the row that would pass the cap ends the table.
TEST(BlockRobustness, FilledCellsAreCapped) {
  std::string in = "|" + Repeat("h|", 1000) + "\n|" + Repeat("-|", 1000) + "\n" + Repeat("x\n", 300);
  std::string out = Convert(in, Mode::Soft);
  EXPECT_EQ(Count(out, "<tr>"), 101u);  // the head and 100 rows of 999 filled cells each
  EXPECT_EQ(Count(out, "<td></td>"), 99900u);
  EXPECT_NE(out.find("</table>\n<p>x\nx\n"), std::string::npos);
}

TEST(BlockRobustness, UnclosedFenceAndComment) {
  EXPECT_TRUE(SameText(Convert("```\n" + Repeat("a\n", 1000), Mode::Soft),
                       "<pre><code>" + Repeat("a\n", 1000) + "</code></pre>\n"));
  EXPECT_TRUE(SameText(Convert("<!--\n" + Repeat("a\n\n", 1000), Mode::Soft), "<!--\n" + Repeat("a\n\n", 1000)));
}

TEST(BlockRobustness, ManyFootnotesAndReferences) {
  const int n = 2000;
  std::string in;
  for (int i = 0; i < n; ++i) in += "x[^" + std::to_string(i) + "] ";
  in += "\n\n";
  for (int i = 0; i < n; ++i) in += "[^" + std::to_string(i) + "]: n\n";
  std::string out = Convert(in, Mode::Soft);
  EXPECT_EQ(Count(out, "class=\"footnote-ref\""), static_cast<std::size_t>(n));
  EXPECT_EQ(Count(out, "class=\"footnote-backref\""), static_cast<std::size_t>(n));
  EXPECT_NE(out.find("<li id=\"fn:2000\">\n<p>n&#160;<a href=\"#fnref:2000\""), std::string::npos);

  std::string one = "[^a]: n\n\n" + Repeat("x[^a] ", n) + "\n";
  std::string out1 = Convert(one, Mode::Soft);
  EXPECT_EQ(Count(out1, "class=\"footnote-backref\""), static_cast<std::size_t>(n));
  EXPECT_NE(out1.find("id=\"fnref1999:1\""), std::string::npos);
}

TEST(BlockRobustness, LazyLineUnderDeepQuotesAndItems) {
  const int n = 5000;
  std::string out = Convert(Repeat("> - ", n) + "T\ntext\n", Mode::Soft);
  EXPECT_TRUE(SameText(out, Repeat("<blockquote>\n<ul>\n<li>\n", n - 1) + "<blockquote>\n<ul>\n<li>T\ntext" +
                                Repeat("</li>\n</ul>\n</blockquote>\n", n)));
}

}  // namespace
}  // namespace quillbook::markdown::testing
