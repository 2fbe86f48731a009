// Fuzzes the quoting of log field values and the console line around them.
//
// Checked on every input:
// - a value is quoted exactly when it holds a space, '"', '\' or a byte outside
//   0x21-0x7E, and a bare value is the input unchanged;
// - a quoted value is valid UTF-8, holds no control byte and no line feed, and
//   reading its escapes back gives the input byte for byte;
// - a whole log line with the value as a field ends in its only line feed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.hpp"
#include "log/line.hpp"
#include "util/quote.hpp"

namespace {

bool ReferenceNeedsQuote(std::string_view v) {
  for (const char c : v) {
    const auto b = static_cast<unsigned char>(c);
    if (b == ' ' || b == '"' || b == '\\' || b < 0x21 || b > 0x7E) return true;
  }
  return false;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the valid UTF-8 sequence at s[i] (shortest form, no surrogates,
// at most U+10FFFF), or 0.
std::size_t ValidUtf8At(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n;
  std::uint32_t cp;
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) {
    n = 2, cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3, cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4, cp = b & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  const std::uint32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < min[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

std::optional<std::uint32_t> Hex(std::string_view s, std::size_t pos, std::size_t n) {
  if (pos + n > s.size()) return std::nullopt;
  std::uint32_t v = 0;
  for (std::size_t k = pos; k < pos + n; ++k) {
    const char c = s[k];
    if (c >= '0' && c <= '9') {
      v = v * 16 + static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      v = v * 16 + static_cast<std::uint32_t>(c - 'a' + 10);
    } else {
      return std::nullopt;  // upper-case hex digits are not written
    }
  }
  return v;
}

// Reads the escapes of a quoted text back; nullopt when it is malformed.
std::optional<std::string> Unquote(std::string_view q) {
  if (q.size() < 2 || q.front() != '"' || q.back() != '"') return std::nullopt;
  q = q.substr(1, q.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < q.size();) {
    if (q[i] == '"') return std::nullopt;  // an unescaped quote inside
    if (q[i] != '\\') {
      out += q[i++];
      continue;
    }
    if (i + 1 >= q.size()) return std::nullopt;
    const char e = q[i + 1];
    const std::string_view letters = "abtnvfr";
    if (e == '"' || e == '\\') {
      out += e;
      i += 2;
    } else if (letters.find(e) != std::string_view::npos) {
      out += static_cast<char>(0x07 + letters.find(e));
      i += 2;
    } else if (e == 'x') {
      const auto v = Hex(q, i + 2, 2);
      if (!v) return std::nullopt;
      out += static_cast<char>(*v);
      i += 4;
    } else if (e == 'u' || e == 'U') {
      const std::size_t n = e == 'u' ? 4 : 8;
      const auto v = Hex(q, i + 2, n);
      if (!v) return std::nullopt;
      AppendUtf8(out, *v);
      i += 2 + n;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);

  const bool needs = quillbook::text::NeedsQuote(value);
  QB_CHECK(needs == ReferenceNeedsQuote(value));
  const std::string shown = quillbook::text::QuoteValue(value);
  if (!needs) {
    QB_CHECK(shown == value);
  } else {
    QB_CHECK(shown == quillbook::text::Quote(value));
  }

  const std::string quoted = quillbook::text::Quote(value);
  for (std::size_t i = 0; i < quoted.size();) {
    const auto b = static_cast<unsigned char>(quoted[i]);
    QB_CHECK(b >= 0x20 && b != 0x7F);
    const std::size_t n = ValidUtf8At(quoted, i);
    QB_CHECK(n > 0);
    i += n;
  }
  const auto back = Unquote(quoted);
  QB_CHECK(back && *back == value);

  // A line of every level, with the value in an ordinary field, twice under one name, and as the error.
  const quillbook::log::Field fields[] = {{"file", value}, {"error", value}, {"a", "b"}, {"a", value}};
  const auto level = static_cast<quillbook::log::Level>(size % 7);
  for (const bool colour : {false, true}) {
    const std::string line = quillbook::log::FormatLine({static_cast<int>(size % 24), static_cast<int>(size % 60)},
                                                        level, "Generate Page", fields, colour);
    QB_CHECK(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1);
  }
  return 0;
}
