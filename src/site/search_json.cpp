/*
 * Appends numbers and quoted strings as JSON to the caller's buffer, leaving what it already holds
 * in place.
 */
#include "site/search_json.hpp"

#include <charconv>

#include "util/text.hpp"

namespace quillbook::site {

void AppendNumber(std::string& out, std::uint64_t v) {
  char buf[24];
  // The largest 64-bit value has 20 digits, so the buffer suffices. No terminator is written; the
  // length comes from r.ptr.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void AppendNumber(std::string& out, double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void AppendJsonString(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) {
      const std::size_t start = i;
      const auto cp = text::NextCodePoint(text, i);
      // JSON allows these two line separators raw, but older JavaScript ends a line at them inside
      // a string literal.
      if (cp == 0x2028 || cp == 0x2029) {
        out += cp == 0x2028 ? "\\u2028" : "\\u2029";
      } else if (cp == text::kReplacementCharacter) {
        // Malformed bytes decode to this character too, so it is written afresh instead of copying
        // the input bytes.
        text::AppendCodePoint(out, text::kReplacementCharacter);
      } else {
        out.append(text.substr(start, i - start));
      }
      continue;
    }
    ++i;
    switch (b) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Byte 0x1f, for example, gives the hex digits 1 and f after the two zeros.
        if (b < 0x20) {
          out += "\\u00";
          out += kHex[b >> 4];
          out += kHex[b & 15];
        } else {
          out += static_cast<char>(b);
        }
    }
  }
  out += '"';
}

}  // namespace quillbook::site
