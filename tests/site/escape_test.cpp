// Escaping by place: element text and attributes, link targets, script strings.
#include <gtest/gtest.h>

#include <string>

#include "site/escape.hpp"

namespace quillbook::site {
namespace {

using namespace std::string_literals;

// Both fields are std::string, so inputs written with the s suffix keep their embedded NUL bytes;
// a plain C string would end at the first one.
struct Row {
  std::string in;
  std::string out;
};

TEST(EscapeText, ReplacesTheSixSpecialsAndNul) {
  // The expected text for "a\0b" is written as two literals because a "b" directly after \xBD
  // would be read as a further hex digit of that escape. "&amp;" becomes "&amp;amp;": existing
  // entities are not recognised, so escaping twice changes the text twice.
  const Row rows[] = {
      {"", ""},
      {"plain words", "plain words"},
      {"&<>\"'+", "&amp;&lt;&gt;&#34;&#39;&#43;"},
      {"a\0b"s,
       "a\xEF\xBF\xBD"
       "b"},
      {"\0"s, "\xEF\xBF\xBD"},
      {"&amp;", "&amp;amp;"},
      {"javascript:alert('x')", "javascript:alert(&#39;x&#39;)"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"\xC3\xA9 \xE2\x9C\x93", "\xC3\xA9 \xE2\x9C\x93"},  // non-ASCII unchanged
      {"\x01\x1F\x7F\t\n", "\x01\x1F\x7F\t\n"},            // other control bytes unchanged
      {"\xFF\xFE", "\xFF\xFE"},                            // invalid UTF-8 unchanged
      {"%20 =;", "%20 =;"},
      {"2024-03-09 08:15:30 +0100 +0100", "2024-03-09 08:15:30 &#43;0100 &#43;0100"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(EscapeText(row.in), row.out) << row.in;
    // Starting from a non-empty string shows that the appending form keeps what is already there.
    std::string appended = "x";
    AppendEscapedText(appended, row.in);
    EXPECT_EQ(appended, "x" + row.out);
  }
}

TEST(NormalizeURL, PercentEncodesAllButUnreservedAndReserved) {
  // The apostrophe and the parentheses are encoded as well, as %27, %28 and %29. Encoding goes
  // byte by byte with lower-case digits, so the two bytes of \xC3\xA9 give "%c3%a9".
  const Row rows[] = {
      {"/my notes/a b.html", "/my%20notes/a%20b.html"},
      {"/a+b&c=d?e#f", "/a+b&c=d?e#f"},
      {"azAZ09-._~:/?#[]@!$&*+,;=", "azAZ09-._~:/?#[]@!$&*+,;="},
      {"/it's (x)", "/it%27s%20%28x%29"},
      {"/\xC3\xA9", "/%c3%a9"},
      {"\x01\x7F\xFF", "%01%7f%ff"},
      {"a\"b<c>d", "a%22b%3cc%3ed"},
      {"\\^`{|}", "%5c%5e%60%7b%7c%7d"},
      {"a\0b"s, "a%00b"},
      {"javascript:alert(1)", "javascript:alert%281%29"},
  };
  for (const auto& row : rows) EXPECT_EQ(NormalizeURL(row.in), row.out) << row.in;
}

TEST(NormalizeURL, KeepsPercentOnlyBeforeTwoHexDigits) {
  // In "%%41" the first percent is followed by "%4", which is not two hex digits, so it becomes
  // "%25", while the second starts a valid escape and stays. Kept escapes also keep the case of
  // their digits, as "%aF" shows.
  const Row rows[] = {
      {"%41", "%41"}, {"%aF", "%aF"},   {"%2f%2F", "%2f%2F"}, {"%", "%25"},       {"100%", "100%25"},
      {"%4", "%254"}, {"%zz", "%25zz"}, {"%4g", "%254g"},     {"%%41", "%25%41"}, {"%20%", "%20%25"},
  };
  for (const auto& row : rows) EXPECT_EQ(NormalizeURL(row.in), row.out) << row.in;
}

TEST(EscapeURL, NormalisesThenEscapesForTheAttribute) {
  // In "/a&b+c/my file.html" the first step turns the space into %20 and leaves & and + alone; the
  // second turns those into &amp; and &#43;. Quotes and angle brackets are already percent-encoded
  // by then, so they give no entities.
  const Row rows[] = {
      {"/my notes/a b.html", "/my%20notes/a%20b.html"},
      {"/a&b+c/my file.html", "/a&amp;b&#43;c/my%20file.html"},
      {"/'x'", "/%27x%27"},
      {"/\"><script>", "/%22%3e%3cscript%3e"},
      {"/100%/x", "/100%25/x"},
  };
  for (const auto& row : rows) EXPECT_EQ(EscapeURL(row.in), row.out) << row.in;
}

TEST(EscapeScriptString, EscapesForTheStringThenTheAttribute) {
  const Row rows[] = {
      {"0b6c4f7e-1d2a-4c3b-9e8f-a1b2c3d4e5f6", "0b6c4f7e-1d2a-4c3b-9e8f-a1b2c3d4e5f6"},
      {"a'b", "a\\u0027b"},
      {"a\"b", "a\\u0022b"},
      {"</script>", "\\u003c\\/script\\u003e"},
      {"a\\b", "a\\\\b"},
      {"\n\r\t\f\v\0"s, "\\n\\r\\t\\f\\u000b\\u0000"},
      {"\x1B", "\\u001b"},
      {"&+", "\\u0026\\u002b"},
      {"`${x}`", "\\u0060${x}\\u0060"},
      {"\xE2\x80\xA8\xE2\x80\xA9", "\\u2028\\u2029"},
      {"\xC3\xA9\xE2\x80\xA6", "\xC3\xA9\xE2\x80\xA6"},  // other non-ASCII unchanged
      {"');alert(1);('", "\\u0027);alert(1);(\\u0027"},
  };
  for (const auto& row : rows) {
    const std::string out = EscapeScriptString(row.in);
    EXPECT_EQ(out, row.out) << row.in;
    // Nothing is left for the attribute escaping to change.
    EXPECT_EQ(EscapeText(out), out);
  }
}

}  // namespace
}  // namespace quillbook::site
