#include "model/front_matter.hpp"

#include <limits>

namespace quillbook::front_matter {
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
    if (b == 0xE1 && c == 0x9A && d == 0x80) return 3;                // U+1680
    if (b == 0xE2 && c == 0x80 && ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF))
      return 3;                                                       // U+2000-200A, 2028, 2029, 202F
    if (b == 0xE2 && c == 0x81 && d == 0x9F) return 3;                // U+205F
    if (b == 0xE3 && c == 0x80 && d == 0x80) return 3;                // U+3000
  }
  return 0;
}

// Length of the White_Space character ending just before s[end], or 0.
std::size_t SpaceBefore(std::string_view s, std::size_t end) {
  for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
    if (SpaceAt(s, end - len) == len) return len;
  }
  return 0;
}

// Calls fn(key, value) for each entry line of a header block, in order; stops when fn returns true.
template <class Fn>
void ForEachEntry(std::string_view header, Fn&& fn) {
  for (;;) {
    const auto nl = header.find('\n');
    const std::string_view line = header.substr(0, nl);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      if (fn(line.substr(0, colon), TrimSpace(line.substr(colon + 1)))) return;
    }
    if (nl == std::string_view::npos) return;
    header.remove_prefix(nl + 1);
  }
}

}  // namespace

Division Divide(std::string_view content) {
  const auto p = content.find("---");
  if (p == std::string_view::npos) return {};
  return {true, content.substr(0, p), content.substr(p + 3)};
}

Headers ParseHeaders(std::string_view content) {
  Headers headers;
  const Division d = Divide(content);
  if (!d.found) return headers;
  ForEachEntry(d.header, [&](std::string_view key, std::string_view value) {
    headers.insert_or_assign(std::string(key), std::string(value));
    return false;
  });
  return headers;
}

std::optional<std::string_view> FindHeader(std::string_view content, std::string_view name) {
  const Division d = Divide(content);
  if (!d.found) return std::nullopt;
  std::optional<std::string_view> found;  // the last entry with the key wins
  ForEachEntry(d.header, [&](std::string_view key, std::string_view value) {
    if (key == name) found = value;
    return false;
  });
  return found;
}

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

std::optional<std::int64_t> ParseInt(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate as a negative number so that the minimum value fits.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == kMin) return std::nullopt;
    value = -value;
  }
  return value;
}

}  // namespace quillbook::front_matter
