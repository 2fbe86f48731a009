// Field values: bare or quoted, and the escapes inside the quotes.
#include <gtest/gtest.h>

#include "util/quote.hpp"

namespace quillbook::text {
namespace {

struct QuoteCase {
  std::string_view input;
  std::string_view shown;  // what QuoteValue gives
};

const QuoteCase kValueCases[] = {
    {"bar", "bar"},
    {"docs/a.md", "docs/a.md"},
    {"a=b~!{}", "a=b~!{}"},
    {"", ""},
    {"my notes.md", R"("my notes.md")"},
    {"a\"b", R"("a\"b")"},
    {"a\\b", R"("a\\b")"},
    {"\a\b\t\n\v\f\r", R"("\a\b\t\n\v\f\r")"},
    {std::string_view("\x00\x01\x1b\x1f\x7f", 5), R"("\x00\x01\x1b\x1f\x7f")"},
    {"caf\xc3\xa9", "\"caf\xc3\xa9\""},                 // printable non-ASCII stays
    {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},       // U+1F600, a symbol
    {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},               // U+FFFD itself is printable
    {"\xff", R"("\xff")"},                              // never valid in UTF-8
    {"a\xc3", R"("a\xc3")"},                            // truncated sequence
    {"\xc3(", R"("\xc3(")"},                            // bad continuation byte
    {"\xc0\xaf", R"("\xc0\xaf")"},                      // overlong "/"
    {"\xe0\x80\xaf", R"("\xe0\x80\xaf")"},              // overlong, three bytes
    {"\xed\xa0\x80", R"("\xed\xa0\x80")"},              // UTF-16 surrogate
    {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},      // above U+10FFFF
    {"\xc2\xa0", R"("\u00a0")"},                        // no-break space
    {"\xc2\x85", R"("\u0085")"},                        // next line, a control
    {"\xe2\x80\x8b", R"("\u200b")"},                    // zero width space (format)
    {"\xe2\x80\xa8", R"("\u2028")"},                    // line separator
    {"\xee\x80\x80", R"("\ue000")"},                    // private use
    {"\xf3\xb0\x80\x80", R"("\U000f0000")"},            // private use, plane 15
    {"\xf3\xa0\x80\x81", R"("\U000e0001")"},            // language tag (format)
    {"\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},            // unassigned
    {"x y\xc3\xa9\xff\"", "\"x y\xc3\xa9\\xff\\\"\""},  // mixed
};

TEST(QuoteValue, BareOrQuotedWithEscapes) {
  for (const QuoteCase& c : kValueCases) {
    EXPECT_EQ(QuoteValue(c.input), c.shown) << "input: " << Quote(c.input);
  }
}

TEST(Quote, AlwaysQuotes) {
  const QuoteCase cases[] = {
      {"", R"("")"},
      {"maybe", R"("maybe")"},
      {"a b", R"("a b")"},
      {"\x01", R"("\x01")"},
  };
  for (const QuoteCase& c : cases) EXPECT_EQ(Quote(c.input), c.shown);
}

TEST(NeedsQuote, EveryByteOutsidePrintableAscii) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool expected = b < 0x21 || b > 0x7e || c == '"' || c == '\\';
    EXPECT_EQ(NeedsQuote(std::string_view(&c, 1)), expected) << "byte " << b;
  }
}

// A text is printable exactly when Quote changes nothing in it but the quotes
// around it and the backslashes before `"` and `\`.
TEST(IsPrintable, AgreesWithQuote) {
  for (const QuoteCase& c : kValueCases) {
    std::string escaped = "\"";
    for (const char ch : c.input) {
      if (ch == '"' || ch == '\\') escaped += '\\';
      escaped += ch;
    }
    escaped += '"';
    EXPECT_EQ(IsPrintable(c.input), Quote(c.input) == escaped) << "input: " << Quote(c.input);
  }
  const std::pair<std::string_view, bool> cases[] = {
      {"", true},
      {"docs/my notes.html", true},
      {"a\"b\\c", true},
      {"\x1b]0;owned\x07.html", false},  // sets the window title
      {"\xc2\x9b"
       "2J.html",
       false},  // C1 CSI, read by some terminals
      {"a\rb", false},
      {"\xfe.html", false},
  };
  for (const auto& [input, printable] : cases) EXPECT_EQ(IsPrintable(input), printable) << Quote(input);
}

}  // namespace
}  // namespace quillbook::text
