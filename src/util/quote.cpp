/*
 * Turns arbitrary bytes into one quoted, readable token for logs and error messages. Quote walks
 * the text by character: DecodeAt yields a code point and its length, a chain of tests picks the
 * escape, and the length moves the index on. IsPrintable walks the same way, while NeedsQuote
 * judges raw bytes without decoding.
 */
#include "util/quote.hpp"

#include <utf8proc.h>

#include <cstdint>

namespace quillbook::text {
namespace {

/// One decoded character: the code point, or -1 for an invalid byte; and its length.
struct Rune {
  std::int32_t code;
  std::size_t length;
};

// Decodes the UTF-8 character at s[i]. Overlong forms, surrogates, code points
// above U+10FFFF and truncated sequences are invalid; an invalid sequence
// consumes exactly one byte, so every byte of it is escaped on its own.
Rune DecodeAt(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t need;
  std::int32_t code;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, code = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, code = b0 & 0x0F;
    // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F a
    // surrogate: ED A0 80 would give U+D800.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, code = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {-1, 1};
  }
  // The lead byte counts too: E2 82 at the end leaves 2 bytes with `need` 2, so it is refused
  // before the loop could read past the text.
  if (s.size() - i <= need) return {-1, 1};
  for (std::size_t k = 1; k <= need; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return {-1, 1};
    code = (code << 6) | (b & 0x3F);
  }
  return {code, need + 1};
}

// The range test relies on utf8proc numbering letters to symbols in one run, with separators and
// controls after it. The ASCII space is a separator, so it is let through first.
bool IsPrint(std::int32_t code) {
  if (code == ' ') return true;
  const auto category = utf8proc_category(code);
  return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_SO;
}

void AppendHex(std::string& out, std::uint32_t value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const Rune r = DecodeAt(text, i);
    if (r.code < 0) {
      out += "\\x";
      AppendHex(out, static_cast<unsigned char>(text[i]), 2);
    } else if (r.code == '"' || r.code == '\\') {
      out += '\\';
      out += static_cast<char>(r.code);
    } else if (IsPrint(r.code)) {
      out.append(text.substr(i, r.length));
    } else if (r.code >= 0x07 && r.code <= 0x0D) {
      out += '\\';
      // The letters follow code order from 0x07: a line feed, 0x0A, takes index 3, which is n.
      out += "abtnvfr"[r.code - 0x07];
    } else if (r.code < 0x20 || r.code == 0x7F) {
      out += "\\x";
      AppendHex(out, static_cast<std::uint32_t>(r.code), 2);
    } else if (r.code < 0x10000) {
      out += "\\u";
      AppendHex(out, static_cast<std::uint32_t>(r.code), 4);
    } else {
      out += "\\U";
      AppendHex(out, static_cast<std::uint32_t>(r.code), 8);
    }
    i += r.length;
  }
  out += '"';
  return out;
}

bool IsPrintable(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Rune r = DecodeAt(text, i);
    if (r.code < 0 || !IsPrint(r.code)) return false;
    i += r.length;
  }
  return true;
}

// An empty value gives false, so QuoteValue returns it empty, without quotes.
bool NeedsQuote(std::string_view value) {
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x21 || b > 0x7E || b == '"' || b == '\\') return true;
  }
  return false;
}

std::string QuoteValue(std::string_view value) { return NeedsQuote(value) ? Quote(value) : std::string(value); }

}  // namespace quillbook::text
