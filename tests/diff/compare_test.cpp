// Comparing two versions of a text: lines, words within changed lines, and
// the limits that bound the cost.
#include "diff/compare.hpp"

#include <gtest/gtest.h>

#include <string>

#include "diff/line_diff.hpp"

namespace quillbook::diff {
namespace {

// Hunks as text: "@N " before each, removed text in [-...-], added in {+...+}.
std::string Show(const Comparison& c) {
  std::string out;
  for (const Hunk& h : c.hunks) {
    out += "@" + std::to_string(h.line) + " ";
    for (const Span& s : h.spans) {
      switch (s.mark) {
        case Mark::Same: out += s.text; break;
        case Mark::Removed: out += "[-" + s.text + "-]"; break;
        case Mark::Added: out += "{+" + s.text + "+}"; break;
      }
    }
  }
  return out;
}

Comparison Compared(std::string_view before, std::string_view after, const Limits& limits = {}) {
  auto c = Compare(before, after, limits);
  EXPECT_TRUE(c.has_value()) << (c ? "" : c.error().text());
  return c ? std::move(*c) : Comparison{};
}

struct Case {
  std::string name;
  std::string before, after;
  std::string shown;
};

class Changes : public ::testing::TestWithParam<Case> {};

TEST_P(Changes, MarkTheWordsThatDiffer) {
  const Case& c = GetParam();
  const Comparison got = Compared(c.before, c.after);
  EXPECT_EQ(got.outcome, Comparison::Outcome::Changed);
  EXPECT_EQ(Show(got), c.shown);
  EXPECT_FALSE(got.wholeLines);
  EXPECT_FALSE(got.cut);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Changes,
    ::testing::Values(
        Case{"insertion", "Der Hund bellt.\n", "Der alte Hund bellt.\n", "@1 Der {+alte +}Hund bellt.\n"},
        Case{"deletion", "Der alte Hund bellt.\n", "Der Hund bellt.\n", "@1 Der [-alte -]Hund bellt.\n"},
        Case{"change_within_a_line", "Der Hund bellt laut.\n", "Der Kater schnurrt laut.\n",
             "@1 Der [-Hund bellt-]{+Kater schnurrt+} laut.\n"},
        Case{"rewritten_sentence", "This wiki is just beginning.\n", "This site has grown a wiki of its own.\n",
             "@1 This [-wiki is just beginning-]{+site has grown a wiki of its own+}.\n"},
        Case{"words_apart_stay_apart", "eins zwei drei vier\n", "eins 2 drei 4\n",
             "@1 eins [-zwei-]{+2+} drei [-vier-]{+4+}\n"},
        Case{"punctuation_alone", "Ende, aus.\n", "Ende; aus!\n", "@1 Ende[-,-]{+;+} aus[-.-]{+!+}\n"},
        Case{"umlauts_stay_whole",
             "f\xC3\xBC"
             "r alle\n",
             "f\xC3\xA4r alle\n",
             "@1 [-f\xC3\xBC"
             "r-]{+f\xC3\xA4r+} alle\n"},
        Case{"line_added", "a\nb\n", "a\nneu\nb\n", "@1 a\n{+neu\n+}b\n"},
        Case{"moved_line", "eins\nzwei\ndrei\n", "zwei\ndrei\neins\n", "@1 [-eins\n-]zwei\ndrei\n{+eins\n+}"},
        Case{"from_empty", "", "a b\n", "@1 {+a b\n+}"}, Case{"to_empty", "a b\n", "", "@1 [-a b\n-]"},
        Case{"last_line_feed_added", "a", "a\n", "@1 a{+\n+}"},
        Case{"crlf_read_as_lf", "a b\r\nc\r\n", "a x\r\nc\r\n", "@1 a [-b-]{+x+}\nc\n"},
        Case{"context_three_lines", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", "1\n2\n3\n4\n5\nX\n7\n8\n9\n10\n",
             "@3 3\n4\n5\n[-6-]{+X+}\n7\n8\n9\n"},
        Case{"far_changes_two_hunks", "a\n1\n2\n3\n4\n5\n6\n7\nb\n", "A\n1\n2\n3\n4\n5\n6\n7\nB\n",
             "@1 [-a-]{+A+}\n1\n2\n3\n@6 5\n6\n7\n[-b-]{+B+}\n"},
        Case{"near_changes_one_hunk", "a\n1\n2\n3\n4\n5\n6\nb\n", "A\n1\n2\n3\n4\n5\n6\nB\n",
             "@1 [-a-]{+A+}\n1\n2\n3\n4\n5\n6\n[-b-]{+B+}\n"}),
    [](const auto& info) { return info.param.name; });

TEST(Compare, SaysWhenNothingButLineEndsChanged) {
  EXPECT_EQ(Compared("a\nb\n", "a\nb\n").outcome, Comparison::Outcome::Same);
  EXPECT_EQ(Compared("", "").outcome, Comparison::Outcome::Same);
  EXPECT_EQ(Compared("a\nb\n", "a\r\nb\r\n").outcome, Comparison::Outcome::LineEndsOnly);
  // A lone CR is a character of its own.
  EXPECT_EQ(Compared("a\rb\n", "a b\n").outcome, Comparison::Outcome::Changed);
}

TEST(Compare, BytesOfAnyKindAreText) {
  const std::string before("a\0b c\n\xff\xfe\n", 9);
  const std::string after("a\0b d\n\xff\xfe\n", 9);
  EXPECT_EQ(Show(Compared(before, after)), std::string("@1 a\0b [-c-]{+d+}\n\xff\xfe\n", 21));
}

// Past each limit the work stops growing: a text too long is not compared,
// a change too long shows whole lines, and the listing ends once it holds
// enough.
TEST(Compare, LimitsBoundTheWork) {
  Limits small;
  small.maxTextBytes = 100;
  small.maxWordBytes = 20;
  small.maxShownBytes = 30;
  EXPECT_EQ(Compared(std::string(101, 'a'), "b", small).outcome, Comparison::Outcome::TooLarge);
  EXPECT_EQ(Compared("b", std::string(101, 'a'), small).outcome, Comparison::Outcome::TooLarge);

  Limits words = small;
  words.maxShownBytes = 1000;
  const Comparison whole = Compared("one two three four\n", "one two three five\n", words);
  EXPECT_TRUE(whole.wholeLines);
  EXPECT_EQ(Show(whole), "@1 [-one two three four\n-]{+one two three five\n+}");

  small.maxTextBytes = 1000;
  std::string before, after;
  for (int i = 0; i < 40; ++i) {
    before += "line " + std::to_string(i) + "\n\n\n\n\n\n\n\n";
    after += "LINE " + std::to_string(i) + "\n\n\n\n\n\n\n\n";
  }
  const Comparison cut = Compared(before, after, small);
  EXPECT_TRUE(cut.cut);
  EXPECT_GE(cut.hunks.size(), 2u);
  EXPECT_LT(cut.hunks.size(), 10u);

  // One change longer than all that may be shown: the start of each side.
  const Comparison head = Compared("x\n" + std::string(100, 'a') + "\n", "y\n" + std::string(100, 'b') + "\n", small);
  EXPECT_TRUE(head.cut);
  EXPECT_EQ(Show(head), "@1 [-x\n-]{+y\n+}");
  // A single line longer than that ends before a character's tail bytes.
  std::string umlauts;
  for (int i = 0; i < 30; ++i) umlauts += "\xC3\xA4";
  const Comparison line = Compared(umlauts + "\n", "o\n", small);
  EXPECT_EQ(Show(line), "@1 [-" + umlauts.substr(0, 14) + "-]{+o\n+}");
}

// The default limits on the largest texts they compare: a whole rewrite of a
// long file, and a long file of few distinct lines changed throughout.
TEST(Compare, LargeRewritesStayCheap) {
  const Limits limits;
  std::string before, after;
  while (before.size() + 40 < limits.maxTextBytes) {
    before += "old line number " + std::to_string(before.size()) + "\n";
    after += "new line number " + std::to_string(after.size()) + "\n";
  }
  const Comparison rewritten = Compared(before, after);
  EXPECT_TRUE(rewritten.cut);
  std::size_t shown = 0;
  for (const Hunk& h : rewritten.hunks) {
    for (const Span& s : h.spans) shown += s.text.size();
  }
  EXPECT_LT(shown, 2 * limits.maxShownBytes);

  // The line diff's worst case (a quarter of the limit, so the test stays
  // short in a sanitizer build; the whole limit takes 0.6 s in a release build).
  std::string ab, ba;
  for (std::size_t i = 0; ab.size() + 4 < limits.maxTextBytes / 4; ++i) {
    ab += i % 2 ? "a\n" : "b\n";
    ba += i % 3 ? "b\n" : "a\n";
  }
  const Comparison few = Compared(ab, ba);
  EXPECT_EQ(few.outcome, Comparison::Outcome::Changed);
  EXPECT_EQ(Compared(std::string(limits.maxTextBytes + 1, 'x'), ab).outcome, Comparison::Outcome::TooLarge);
}

TEST(Tokenize, KeepsEveryByteInWordsBlanksAndSingles) {
  const std::string text =
      "Gr\xC3\xBC\xC3\x9F"
      "e,  Welt_1!\n\t\n";
  const auto tokens = Tokenize(text);
  const std::vector<std::string_view> want = {
      "Gr\xC3\xBC\xC3\x9F"
      "e",
      ",",
      "  ",
      "Welt_1",
      "!",
      "\n",
      "\t",
      "\n"};
  EXPECT_EQ(tokens, want);
  EXPECT_TRUE(Tokenize("").empty());
}

TEST(SplitLines, KeepsLineFeedsAndALastOpenLine) {
  EXPECT_EQ(SplitLines("a\n\nb"), (std::vector<std::string_view>{"a\n", "\n", "b"}));
  EXPECT_TRUE(SplitLines("").empty());
}

}  // namespace
}  // namespace quillbook::diff
