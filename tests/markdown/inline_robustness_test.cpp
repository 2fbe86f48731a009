// Pathological inline input: each case must finish and give the right tree. Sizes are
// moderate; the timings at growing sizes belong to the benchmark scripts.
#include <gtest/gtest.h>

#include <string>

#include "inline_render.hpp"

namespace quillbook::markdown::testing {
namespace {

std::string Repeat(std::string_view s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

constexpr int kN = 20000;

TEST(InlineRobustness, NestedBrackets) {
  std::string in = Repeat("[", kN) + "a" + Repeat("]", kN);
  EXPECT_EQ(RenderInlines(in), in);
}

TEST(InlineRobustness, NestedLinks) {
  std::string in = Repeat("[", kN) + "a" + Repeat("](u)", kN);
  // Only the innermost bracket becomes a link; the outer ones are deactivated.
  EXPECT_EQ(RenderInlines(in), Repeat("[", kN - 1) + "<a href=\"u\">a</a>" + Repeat("](u)", kN - 1));
}

TEST(InlineRobustness, NestedParenthesesInDestination) {
  std::string in = "[a](" + Repeat("(", kN) + Repeat(")", kN) + ")";
  // Deeper than the nesting limit: not a link.
  EXPECT_EQ(RenderInlines(in), in);
}

TEST(InlineRobustness, NestedEmphasis) {
  std::string in = Repeat("*a **a ", kN) + "b" + Repeat(" a** a*", kN);
  std::string expected = Repeat("<em>a <strong>a ", kN) + "b" + Repeat(" a</strong> a</em>", kN);
  EXPECT_EQ(RenderInlines(in), expected);
}

TEST(InlineRobustness, DeepStarRuns) {
  std::string in = Repeat("*", kN) + "a" + Repeat("*", kN);
  std::string expected = Repeat("<strong>", kN / 2) + "a" + Repeat("</strong>", kN / 2);
  EXPECT_EQ(RenderInlines(in), expected);
}

TEST(InlineRobustness, UnmatchedOpenersAndClosers) {
  std::string in = Repeat("a_ *b ", kN);
  EXPECT_EQ(RenderInlines(in), in.substr(0, in.size() - 1));
}

TEST(InlineRobustness, RuleOfThreeOpeners) {
  std::string in = "a**b" + Repeat("c* ", kN);
  EXPECT_EQ(RenderInlines(in), in.substr(0, in.size() - 1));
}

TEST(InlineRobustness, BacktickRunsOfVaryingLength) {
  std::string in;
  for (int i = 1; i <= 200; ++i) in += Repeat("`", i) + "x";
  EXPECT_EQ(RenderInlines(in), in);
}

TEST(InlineRobustness, UnclosedPointyLinks) {
  std::string in = Repeat("[a](<b", kN);
  EXPECT_EQ(RenderInlines(in), Repeat("[a](&lt;b", kN));
}

TEST(InlineRobustness, UnclosedRawLinks) {
  std::string in = Repeat("[a](b", kN);
  EXPECT_EQ(RenderInlines(in), in);
}

TEST(InlineRobustness, UnclosedTitles) {
  std::string in = Repeat("[a](b \"c", kN);
  std::string expected = Repeat("[a](b &quot;c", kN);
  EXPECT_EQ(RenderInlines(in), expected);
}

TEST(InlineRobustness, UnclosedHtmlConstructs) {
  for (std::string_view open : {"<!--", "<![CDATA[", "<?", "<!A", "<a href=\""}) {
    std::string in = Repeat(std::string(open) + "x ", kN);
    std::string expected;
    for (int i = 0; i < kN; ++i) {
      expected += "&lt;";
      for (char c : open.substr(1)) expected += c == '"' ? std::string("&quot;") : std::string(1, c);
      expected += "x ";
    }
    expected.pop_back();
    EXPECT_EQ(RenderInlines(in), expected) << open;
  }
}

TEST(InlineRobustness, ManyReferencesAndLabels) {
  InlineSetup setup;
  std::string text;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    std::string n = std::to_string(i);
    setup.definitions += "[l" + n + "]: /u" + n + "\n";
    text += "[L" + n + "] ";
    expected += "<a href=\"/u" + n + "\">L" + n + "</a> ";
  }
  expected.pop_back();
  EXPECT_EQ(RenderInlines(text, setup), expected);
}

TEST(InlineRobustness, ReferenceExpansionIsCapped) {
  InlineSetup setup;
  std::string url(5000, 'x');
  setup.definitions = "[r]: /" + url;
  std::string text = Repeat("[r]", 1000);
  std::string out = RenderInlines(text, setup);
  // The first uses expand, the rest stay literal once the cap is reached: output stays
  // proportional to max(input, cap), far below 1000 * 5000 bytes.
  EXPECT_LT(out.size(), 200000u);
  EXPECT_EQ(out.find("<a href=\"/" + url + "\">r</a>"), 0u);
  EXPECT_NE(out.find("[r]"), std::string::npos);
}

TEST(InlineRobustness, ManyFootnoteReferences) {
  InlineSetup setup;
  setup.footnotes = {"n"};
  EXPECT_EQ(RenderInlines(Repeat("[^n]", kN), setup), Repeat("<fn n>", kN));
}

TEST(InlineRobustness, ManyEmailCandidates) {
  std::string in = Repeat("a.a@a.a@", kN);
  // Only the first address starts at a boundary.
  EXPECT_EQ(RenderInlines(in), "<a href=\"mailto:a.a@a.a\">a.a@a.a</a>" + in.substr(7));
}

TEST(InlineRobustness, LongUnderscoreDomain) {
  std::string in = "www." + Repeat("a_.", kN) + "com";
  // More than ten periods: accepted despite the underscores, and in linear time.
  EXPECT_EQ(RenderInlines(in), "<a href=\"http://" + in + "\">" + in + "</a>");
}

}  // namespace
}  // namespace quillbook::markdown::testing
