#include "site/unicode_case.hpp"

#include <utf8proc.h>

namespace quillbook::site {
namespace {

constexpr utf8proc_int32_t kReplacement = 0xFFFD;

// Decodes the character at text[i], advancing i; an invalid byte is U+FFFD and
// advances by one, as a decoder that resynchronises at every byte does.
utf8proc_int32_t Next(std::string_view text, std::size_t& i) {
  utf8proc_int32_t cp = 0;
  const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                  static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
  if (n <= 0 || cp < 0) {
    ++i;
    return kReplacement;
  }
  i += static_cast<std::size_t>(n);
  return cp;
}

void Append(std::string& out, utf8proc_int32_t cp) {
  utf8proc_uint8_t buf[4];
  const auto n = utf8proc_encode_char(cp, buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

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
    const auto cp = Next(text, i);
    Append(out, wordStart ? SimpleTitle(cp) : cp);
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
    Append(out, utf8proc_tolower(Next(text, i)));
  }
  return out;
}

}  // namespace quillbook::site
