// Title-casing of folder names and the lower-cased sort keys.
#include <gtest/gtest.h>

#include <string>

#include "site/unicode_case.hpp"

namespace quillbook::site {
namespace {

struct CaseRow {
  std::string in;
  std::string out;
};

TEST(TitleCase, FollowsTheWordRules) {
  const CaseRow rows[] = {
      {"my-notes", "My-Notes"},
      {"api_docs", "Api_docs"},
      {"2024 plans", "2024 Plans"},
      {"readMe", "ReadMe"},
      {"x.y", "X.Y"},
      {"\xC3\xA9lan vital", "\xC3\x89lan Vital"},  // élan vital -> Élan Vital
      {"my notes", "My Notes"},
      {"", ""},
      {"ALL CAPS", "ALL CAPS"},  // nothing is lower-cased
      {"1a", "1a"},              // a digit is not a separator
      {"_a", "_a"},              // nor is "_"
      {"-a", "-A"},              // but other ASCII signs are
      {"a\tb\nc", "A\tB\nC"},    // ASCII white space separates
      {"a~b@c", "A~B@C"},
      {"a\xC2\xA0"
       "b",
       "A\xC2\xA0"
       "B"},  // U+00A0 no-break space separates
      {"a\xE3\x80\x80"
       "b",
       "A\xE3\x80\x80"
       "B"},  // U+3000 ideographic space separates
      {"a\xC2\x85"
       "b",
       "A\xC2\x85"
       "B"},  // U+0085 next line separates
      {"a\xE2\x80\x94"
       "b",
       "A\xE2\x80\x94"
       "b"},  // U+2014 em dash does not
      {"\xC3\xA9"
       "a",
       "\xC3\x89"
       "a"},  // a non-ASCII letter does not
      {"\xC7\x86"
       "x",
       "\xC7\x85"
       "x"},  // U+01C6 dz caron -> U+01C5, the title form
      {"\xC3\x9F"
       "a",
       "\xC3\x9F"
       "a"},  // sharp s has no single title-case letter
  };
  for (const auto& row : rows) EXPECT_EQ(TitleCase(row.in), row.out) << row.in;
}

TEST(TitleCase, InvalidBytesBecomeReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const CaseRow rows[] = {
      {"\xFF"
       "a",
       fffd + "a"},  // U+FFFD is no separator
      {"a \xFF", "A " + fffd},
      {"\xC0\xAF", fffd + fffd},             // over-long form
      {"\xED\xA0\x80", fffd + fffd + fffd},  // encoded surrogate
      {"\xE2\x82"
       "a",
       fffd + fffd + "a"},                              // cut-off sequence
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\x80", fffd},
  };
  for (const auto& row : rows) EXPECT_EQ(TitleCase(row.in), row.out);
}

TEST(SimpleLower, MapsEachCharacterAlone) {
  const CaseRow rows[] = {
      {"Alpha", "alpha"},
      {"\xC3\x89LAN", "\xC3\xA9lan"},  // ÉLAN
      {"\xC4\xB0", "i"},               // U+0130 -> U+0069 by the simple mapping
      {"\xE1\xBA\x9E", "\xC3\x9F"},    // U+1E9E capital sharp s -> ß
      {"2024", "2024"},
      {"\xFF"
       "A",
       "\xEF\xBF\xBD"
       "a"},
  };
  for (const auto& row : rows) EXPECT_EQ(SimpleLower(row.in), row.out) << row.in;
}

}  // namespace
}  // namespace quillbook::site
