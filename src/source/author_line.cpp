/*
 * Takes an author line apart from its last angle brackets outwards: the name before them, the
 * seconds and the offset after. ParseAuthorLine fills its result step by step and returns what it
 * has at the first part that does not parse, so a bad date keeps the name and a bad offset keeps
 * the seconds.
 */
#include "source/author_line.hpp"

#include <cstdint>
#include <limits>
#include <optional>

namespace quillbook {
namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal integer with an optional sign, within the signed 64-bit range.
std::optional<std::int64_t> ParseSeconds(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;  // accumulated negatively so that the minimum fits
  for (const char c : s) {
    if (!IsDigit(c)) return std::nullopt;
    const int digit = c - '0';
    // Checks before multiplying, so the next line cannot overflow. Division rounds towards zero,
    // which makes the limit exact: after 922337203685477580 a digit 8 still fits and a 9 is
    // refused.
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  // The minimum has no positive counterpart, so 9223372036854775808 is accepted only with a minus
  // sign.
  if (value == kMin) return std::nullopt;
  return -value;
}

// "+hhmm" or "-hhmm" (the first five characters) as seconds east of UTC.
std::optional<std::int32_t> ParseOffset(std::string_view s) {
  if (s.size() < 5) return std::nullopt;
  if (s[0] != '+' && s[0] != '-') return std::nullopt;
  for (int i = 1; i < 5; ++i) {
    if (!IsDigit(s[i])) return std::nullopt;
  }
  const int hours = (s[1] - '0') * 10 + (s[2] - '0');
  const int minutes = (s[3] - '0') * 10 + (s[4] - '0');
  // For "-0130" this is (1 * 60 + 30) * 60 = 5400, returned as -5400.
  const std::int32_t east = (hours * 60 + minutes) * 60;
  return s[0] == '-' ? -east : east;
}

}  // namespace

AuthorLine ParseAuthorLine(std::string_view line) {
  AuthorLine out;
  const auto open = line.rfind('<');
  if (open == std::string_view::npos) return out;
  out.name = std::string(TrimBlanks(line.substr(0, open)));

  const auto close = line.rfind('>');
  // The last ">" must follow the last "<"; otherwise only the name is kept.
  if (close == std::string_view::npos || close < open) return out;
  std::string_view rest = line.substr(close + 1);
  if (rest.empty() || rest.front() != ' ') return out;
  rest.remove_prefix(1);

  const auto blank = rest.find(' ');
  // Without a blank, `blank` is npos and the whole rest is taken as the seconds.
  const auto seconds = ParseSeconds(rest.substr(0, blank));
  if (!seconds) return out;
  out.date.seconds = *seconds;
  if (blank == std::string_view::npos) return out;  // no offset: UTC
  const auto offset = ParseOffset(rest.substr(blank + 1));
  if (!offset) return out;
  out.date.offset = *offset;
  out.date.zone.clear();  // a fixed offset has no zone name
  return out;
}

}  // namespace quillbook
