#include "site/unicode_case.hpp"

#include <utf8proc.h>

#include "util/text.hpp"

namespace quillbook::site {
namespace {

bool IsAsciiAlnum(utf8proc_int32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The White_Space characters outside ASCII: NEL and the space separators
// (categories Zs, Zl, Zp hold exactly the others).
bool IsNonAsciiSpace(utf8proc_int32_t c) {
  if (c == 0x85) return true;
  const auto cat = utf8proc_category(c);
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

// The simple title-case mapping of the Unicode data. utf8proc maps U+00DF
// (sharp s) to U+1E9E, but the data gives it no single-letter title form.
utf8proc_int32_t SimpleTitle(utf8proc_int32_t c) { return c == 0xDF ? c : utf8proc_totitle(c); }

bool IsSeparator(utf8proc_int32_t c) {
  if (c < 0x80) return !IsAsciiAlnum(c) && c != '_';
  return IsNonAsciiSpace(c);
}

}  // namespace

std::string TitleCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool wordStart = true;
  for (std::size_t i = 0; i < text.size();) {
    const auto cp = text::NextCodePoint(text, i);
    text::AppendCodePoint(out, wordStart ? SimpleTitle(cp) : cp);
    wordStart = IsSeparator(cp);
  }
  return out;
}

std::string SimpleLower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : static_cast<char>(b));
      ++i;
      continue;
    }
    text::AppendCodePoint(out, utf8proc_tolower(text::NextCodePoint(text, i)));
  }
  return out;
}

}  // namespace quillbook::site
