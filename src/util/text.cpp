/*
 * Trims Unicode white space from UTF-8 text and converts between UTF-8 bytes and code points.
 * TrimSpace moves one index forward with SpaceAt and another back with SpaceBefore, then returns a
 * view into the caller's bytes, which must outlive it. NextCodePoint and AppendCodePoint leave
 * multi-byte characters to utf8proc.
 */
#include "util/text.hpp"

#include <utf8proc.h>

#include <cstddef>

namespace quillbook::text {
namespace {

// Length of the Unicode White_Space character starting at s[i], or 0.
std::size_t SpaceAt(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if ((b >= 0x09 && b <= 0x0D) || b == 0x20) return 1;
  if (i + 1 < s.size() && b == 0xC2) {
    const auto c = static_cast<unsigned char>(s[i + 1]);
    if (c == 0x85 || c == 0xA0) return 2;
  }
  if (i + 2 < s.size()) {
    const auto c = static_cast<unsigned char>(s[i + 1]);
    const auto d = static_cast<unsigned char>(s[i + 2]);
    if (b == 0xE1 && c == 0x9A && d == 0x80) return 3;  // U+1680
    if (b == 0xE2 && c == 0x80 && ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF))
      return 3;                                         // U+2000-200A, 2028, 2029, 202F
    if (b == 0xE2 && c == 0x81 && d == 0x9F) return 3;  // U+205F
    if (b == 0xE3 && c == 0x80 && d == 0x80) return 3;  // U+3000
  }
  return 0;
}

// Length of the White_Space character ending just before s[end], or 0.
std::size_t SpaceBefore(std::string_view s, std::size_t end) {
  for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
    // The length must match exactly, so that the character ends at `end`. For a text ending in E2
    // 80 A8, lengths 1 and 2 start on continuation bytes and give 0, and length 3 matches.
    if (SpaceAt(s, end - len) == len) return len;
  }
  return 0;
}

}  // namespace

std::string_view TrimSpace(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t n = SpaceAt(text, start);
    if (n == 0) break;
    start += n;
  }
  std::size_t end = text.size();
  while (end > start) {
    const std::size_t n = SpaceBefore(text, end);
    if (n == 0 || end - n < start) break;
    end -= n;
  }
  return text.substr(start, end - start);
}

std::int32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  utf8proc_int32_t cp = 0;
  const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                  static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
  // Advancing by one byte on failure keeps a caller's loop from standing still.
  if (n <= 0 || cp < 0) {
    ++i;
    return kReplacementCharacter;
  }
  i += static_cast<std::size_t>(n);
  return cp;
}

void AppendCodePoint(std::string& out, std::int32_t cp) {
  utf8proc_uint8_t buf[4];
  // Four bytes hold the longest UTF-8 form; a value outside the Unicode range encodes to length 0
  // and appends nothing.
  const auto n = utf8proc_encode_char(cp, buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

}  // namespace quillbook::text
