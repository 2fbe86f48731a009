// The words of the search index, split and folded as the library does, seen
// in the postings of a page prepared for the index.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "site/search_index.hpp"

namespace quillbook::site {
namespace {

TEST(SearchTerms, SplitAndFoldAsTheLibraryDoes) {
  const struct {
    const char* text;
    std::vector<std::string> terms;
  } rows[] = {
      {"Hello, World! (again)", {"hello", "world", "again"}},
      {"a+b=c $5 <tag>", {"a+b=c", "$5", "<tag>"}},  // symbols are no separators
      {"tab\there\nline\r\nend", {"tab\there", "line", "end"}},
      {"\xC3\x9C"
       "BER\xC2\xA0"
       "caf\xC3\x89\xE2\x80\x94"
       "x",
       {"\xC3\xBC"
        "ber",
        "caf\xC3\xA9", "x"}},
      {"\xC4\xB0stanbul", {"i\xCC\x87stanbul"}},
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 \xCE\xA3 \xCE\xA3\xCE\x91",
       {"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "\xCF\x83", "\xCF\x83\xCE\xB1"}},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x80\x82\xE3\x82\xAC",
       {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE3\x82\xAC"}},
      {"don't stop_here", {"don", "t", "stop", "here"}},
      {"", {}},
      {" ,;", {}},
  };
  for (const auto& row : rows) {
    // The body's postings: each folded word with how often it stands there.
    PageText text;
    text.sections[0].text = row.text;
    auto postings = IndexBuilder::Prepare("", "/p.html", text).terms[2];
    std::sort(postings.begin(), postings.end());
    std::map<std::string, std::uint32_t> counted;
    for (const std::string& term : row.terms) ++counted[term];
    const std::vector<std::pair<std::string, std::uint32_t>> expected(counted.begin(), counted.end());
    EXPECT_EQ(postings, expected) << row.text;
  }
}

TEST(SearchTerms, CountRepeatsAndTheFieldsDistinctPieces) {
  // The length counts distinct pieces before folding, an empty one included;
  // the postings count folded words.
  const struct {
    std::string text;
    std::uint32_t length;
    std::vector<std::pair<std::string, std::uint32_t>> terms;
  } rows[] = {
      {"b a B a", 3, {{"a", 2}, {"b", 2}}},
      {" x, x", 2, {{"x", 2}}},  // "" and "x"
      {"\xC3\x9C \xC3\xBC \xC3\x9C", 2, {{"\xC3\xBC", 3}}},
      {"ab abc a ab", 3, {{"a", 1}, {"ab", 2}, {"abc", 1}}},  // prefixes stay apart
  };
  for (const auto& row : rows) {
    PageText text;
    text.sections[0].text = row.text;
    IndexBuilder::Prepared page = IndexBuilder::Prepare("", "/p.html", text);
    std::sort(page.terms[2].begin(), page.terms[2].end());
    EXPECT_EQ(page.length[2], row.length) << row.text;
    EXPECT_EQ(page.terms[2], row.terms) << row.text;
  }
  // A long field: every word counted once per time it stands there.
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "w" + std::to_string(i % 500) + (i % 2 ? " " : ", ");
  PageText text;
  text.sections[0].text = many;
  const IndexBuilder::Prepared page = IndexBuilder::Prepare("", "/p.html", text);
  EXPECT_EQ(page.length[2], 501u);  // 500 words and the empty piece at the end
  ASSERT_EQ(page.terms[2].size(), 500u);
  for (const auto& [term, count] : page.terms[2]) EXPECT_EQ(count, 40u) << term;
}

}  // namespace
}  // namespace quillbook::site
