// Lookup in the generated HTML5 table and decoding of character references.
#include "markdown/entities.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "markdown/inline_chars.hpp"

namespace quillbook::markdown::detail {
namespace {

/// One named reference: its name (with ";" where HTML5 has one) and its characters.
struct EntityRow {
  std::string_view name;
  std::string_view value;
};

// Rows must be in ascending byte order of name, because LookupEntity searches them by halving; the
// size check below would not notice a misplaced row.
constexpr EntityRow kEntities[] = {
#include "markdown/entities_table.inc"
};

// Every HTML5 named character reference, with and without ";" where HTML5
// has both forms; a regenerated table that lost names fails the build.
static_assert(std::size(kEntities) == 2231);

/// Longest name in the table, ";" included.
constexpr std::size_t kMaxEntityName = 32;

}  // namespace

std::string_view LookupEntity(std::string_view name) {
  const auto* it = std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                                    [](const EntityRow& row, std::string_view key) { return row.name < key; });
  // The search gives the first row not less than the key, so a name missing from the table lands
  // on its successor and needs this equality test.
  if (it == std::end(kEntities) || it->name != name) return {};
  return it->value;
}

std::size_t MatchEntity(std::string_view text, std::size_t pos, EntityValue& value) {
  std::size_t n = text.size();
  std::size_t p = pos + 1;
  if (p >= n) return 0;
  if (text[p] == '#') {
    ++p;
    std::int64_t cp = 0;
    std::size_t digits = 0;
    if (p < n && (text[p] == 'x' || text[p] == 'X')) {
      ++p;
      // Reading stops at seven digits, one more than is accepted, which exposes an overlong number
      // while keeping `cp` far from overflow. For "&#x1F;" the value is 1 * 16 + 15 = 31 and the
      // length 6.
      while (p < n && digits < 7 && IsHexDigit(static_cast<unsigned char>(text[p]))) {
        auto c = static_cast<unsigned char>(text[p]);
        cp = cp * 16 + (IsAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
        ++p;
        ++digits;
      }
      if (digits == 0 || digits > 6) return 0;
    } else {
      while (p < n && digits < 8 && IsAsciiDigit(static_cast<unsigned char>(text[p]))) {
        cp = cp * 10 + (text[p] - '0');
        ++p;
        ++digits;
      }
      if (digits == 0 || digits > 7) return 0;
    }
    if (p >= n || text[p] != ';') return 0;
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    // The view points into `value.buf`, so a copied EntityValue would still refer to the buffer of
    // the one it was copied from.
    value.text = std::string_view(value.buf, EncodeUtf8(static_cast<std::int32_t>(cp), value.buf));
    return p + 1 - pos;
  }
  std::size_t start = p;
  while (p < n && p - start < kMaxEntityName && IsAsciiAlnum(static_cast<unsigned char>(text[p]))) ++p;
  // The ";" is required here, so table rows without one are never reached from text: "&amp" stays
  // unmatched.
  if (p == start || p >= n || text[p] != ';') return 0;
  std::string_view found = LookupEntity(text.substr(start, p + 1 - start));
  if (found.empty()) return 0;
  value.text = found;
  return p + 1 - pos;
}

void AppendEntitiesDecoded(std::string_view text, std::string& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      return;
    }
    out.append(text.substr(i, amp - i));
    EntityValue value;
    std::size_t len = MatchEntity(text, amp, value);
    if (len == 0) {
      // Only the "&" is consumed, because a real reference may start right behind it: "&&amp;"
      // becomes "&&".
      out.push_back('&');
      i = amp + 1;
    } else {
      out.append(value.text);
      i = amp + len;
    }
  }
}

}  // namespace quillbook::markdown::detail
