// Character classes of the inline parser: ASCII tables and the Unicode classes of flanking rules and host names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillbook::markdown::detail {

/// True for the ASCII punctuation characters (the ones a backslash can escape).
inline bool IsAsciiPunct(unsigned char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}
inline bool IsAsciiAlpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsAsciiAlnum(unsigned char c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }
inline bool IsHexDigit(unsigned char c) { return IsAsciiDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
/// Space, tab, line feed, vertical tab, form feed, carriage return.
inline bool IsAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline unsigned char AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

/// Unicode white space in the CommonMark sense: category Zs, tab, line feed, form feed, carriage return.
bool IsUnicodeWhitespace(std::int32_t cp);
/// Unicode punctuation in the CommonMark 0.31.2 sense: general category P* or S*.
bool IsUnicodePunct(std::int32_t cp);
/// A letter or digit of any script: general category L* or N*.
bool IsUnicodeAlnum(std::int32_t cp);

/// The code point that starts at `pos` (0xFFFD for an invalid sequence); -1 at the end.
std::int32_t CodePointAt(std::string_view text, std::size_t pos);
/// The code point that ends just before `pos`; -1 at the start.
std::int32_t CodePointBefore(std::string_view text, std::size_t pos);

/// Appends the UTF-8 form of `cp` (which must be a valid scalar value).
void AppendUtf8(std::int32_t cp, std::string& out);
/// Writes the UTF-8 form of `cp` into `buf` (at least 4 bytes) and returns its length.
std::size_t EncodeUtf8(std::int32_t cp, char* buf);

}  // namespace quillbook::markdown::detail
