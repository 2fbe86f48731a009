#include "model/front_matter.hpp"

#include <limits>

#include "util/text.hpp"

namespace quillbook::front_matter {
namespace {

// Calls fn(key, value) for each entry line of a header block, in order; stops when fn returns true.
template <class Fn>
void ForEachEntry(std::string_view header, Fn&& fn) {
  for (;;) {
    const auto nl = header.find('\n');
    const std::string_view line = header.substr(0, nl);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      if (fn(line.substr(0, colon), text::TrimSpace(line.substr(colon + 1)))) return;
    }
    if (nl == std::string_view::npos) return;
    header.remove_prefix(nl + 1);
  }
}

}  // namespace

Division Divide(std::string_view content) {
  const auto p = content.find("---");
  // Without any "---" there is no header block: the whole content is the body.
  if (p == std::string_view::npos) return {false, {}, content};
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
