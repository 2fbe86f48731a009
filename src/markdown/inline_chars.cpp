// Unicode character classes for the flanking rules of emphasis and for host names, via utf8proc.
#include "markdown/inline_chars.hpp"

#include <utf8proc.h>

namespace quillbook::markdown::detail {

// Classifies code points and converts between them and UTF-8. CodePointAt and CodePointBefore read
// the characters on either side of a position, giving -1 where the text ends and 0xFFFD for
// malformed bytes, and the class tests accept those results directly. ASCII is answered without
// utf8proc throughout; other characters are classed by their general category.
bool IsUnicodeWhitespace(std::int32_t cp) {
  if (cp < 0x80) return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\f' || cp == '\r';
  return utf8proc_category(cp) == UTF8PROC_CATEGORY_ZS;
}

bool IsUnicodePunct(std::int32_t cp) {
  // The -1 that stands for no character falls into this branch and is not punctuation.
  if (cp < 0x80) return cp >= 0 && IsAsciiPunct(static_cast<unsigned char>(cp));
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO: return true;
    default: return false;
  }
}

bool IsUnicodeAlnum(std::int32_t cp) {
  if (cp < 0x80) return cp >= 0 && IsAsciiAlnum(static_cast<unsigned char>(cp));
  auto cat = utf8proc_category(cp);
  // The range tests rely on utf8proc numbering the letter categories LU to LO, and the number
  // categories ND to NO, without gaps.
  return (cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LO) ||
         (cat >= UTF8PROC_CATEGORY_ND && cat <= UTF8PROC_CATEGORY_NO);
}

std::int32_t CodePointAt(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return -1;
  auto c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80) return c;
  utf8proc_int32_t cp = 0;
  // The remaining length is passed so that a sequence cut off by the end of the text comes back as
  // an error instead of being read past it.
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                            static_cast<utf8proc_ssize_t>(text.size() - pos), &cp);
  return n < 0 ? 0xFFFD : cp;
}

std::int32_t CodePointBefore(std::string_view text, std::size_t pos) {
  if (pos == 0) return -1;
  auto c = static_cast<unsigned char>(text[pos - 1]);
  if (c < 0x80) return c;
  // Step back over at most three continuation bytes to the lead byte.
  std::size_t start = pos - 1;
  for (int i = 0; i < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; ++i) --start;
  utf8proc_int32_t cp = 0;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + start),
                            static_cast<utf8proc_ssize_t>(pos - start), &cp);
  // The decoded sequence must end exactly at `pos`. For "a" followed by a stray 0x80, the step
  // back reaches the "a", which decodes to one byte and ends too early, so the result is 0xFFFD.
  if (n < 0 || start + static_cast<std::size_t>(n) != pos) return 0xFFFD;
  return cp;
}

// `cp` is not checked, so callers must rule out surrogates and values above 0x10FFFF first, as
// MatchEntity does. No terminating zero is written.
std::size_t EncodeUtf8(std::int32_t cp, char* buf) {
  auto u = static_cast<std::uint32_t>(cp);
  if (u < 0x80) {
    buf[0] = static_cast<char>(u);
    return 1;
  }
  if (u < 0x800) {
    buf[0] = static_cast<char>(0xC0 | (u >> 6));
    buf[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  if (u < 0x10000) {
    // For 0x20AC the three bytes are 0xE2, 0x82 and 0xAC: the top 4 bits, then two groups of 6.
    buf[0] = static_cast<char>(0xE0 | (u >> 12));
    buf[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    buf[2] = static_cast<char>(0x80 | (u & 0x3F));
    return 3;
  }
  buf[0] = static_cast<char>(0xF0 | (u >> 18));
  buf[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
  buf[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  buf[3] = static_cast<char>(0x80 | (u & 0x3F));
  return 4;
}

void AppendUtf8(std::int32_t cp, std::string& out) {
  char buf[4];
  out.append(buf, EncodeUtf8(cp, buf));
}

}  // namespace quillbook::markdown::detail
