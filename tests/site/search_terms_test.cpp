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

}  // namespace
}  // namespace quillbook::site
