#include "site/search_terms.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "util/text.hpp"

namespace quillbook::site {
namespace {

// Unicode separators, punctuation and line ends: where the library splits words.
bool IsWordSeparator(utf8proc_int32_t c) {
  if (c == '\n' || c == '\r') return true;
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO: return true;
    default: return false;
  }
}

bool IsCased(utf8proc_int32_t c) {
  return utf8proc_category(c) == UTF8PROC_CATEGORY_LT || utf8proc_tolower(c) != c || utf8proc_toupper(c) != c;
}

bool IsCaseIgnorable(utf8proc_int32_t c) {
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK: return true;
    default: return false;
  }
}

// The full lower-case mapping of one word, as JavaScript's toLowerCase: the
// simple mapping, except for U+0130 (two characters) and the capital sigma at
// the end of a word (final form).
std::string LowerWord(std::string_view word) {
  if (std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(word);
    for (char& c : out) c = text::AsciiLower(c);
    return out;
  }
  std::vector<utf8proc_int32_t> cps;
  for (std::size_t i = 0; i < word.size();) cps.push_back(text::NextCodePoint(word, i));
  std::string out;
  out.reserve(word.size());
  for (std::size_t k = 0; k < cps.size(); ++k) {
    const auto c = cps[k];
    if (c < 0x80) {
      out += text::AsciiLower(static_cast<char>(c));
    } else if (c == 0x130) {
      out += "i\xCC\x87";
    } else if (c == 0x3A3) {
      std::size_t b = k;
      while (b > 0 && IsCaseIgnorable(cps[b - 1])) --b;
      std::size_t a = k + 1;
      while (a < cps.size() && IsCaseIgnorable(cps[a])) ++a;
      const bool final = b > 0 && IsCased(cps[b - 1]) && !(a < cps.size() && IsCased(cps[a]));
      text::AppendCodePoint(out, final ? 0x3C2 : 0x3C3);
    } else {
      text::AppendCodePoint(out, utf8proc_tolower(c));
    }
  }
  return out;
}

// Calls `piece` for every piece of `text` between separator runs, the empty
// pieces at the start or end included, as JavaScript's split does.
template <class F>
void SplitWords(std::string_view text, F&& piece) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    if (!IsWordSeparator(text::NextCodePoint(text, i))) continue;
    piece(text.substr(start, at - start));
    while (i < text.size()) {
      std::size_t j = i;
      if (!IsWordSeparator(text::NextCodePoint(text, j))) break;
      i = j;
    }
    start = i;
  }
  piece(text.substr(start));
}

}  // namespace

void PrepareField(std::string_view text, std::uint32_t& length,
                  std::vector<std::pair<std::string, std::uint32_t>>& terms) {
  std::unordered_set<std::string_view> distinct;
  std::unordered_map<std::string, std::uint32_t> counts;
  SplitWords(text, [&](std::string_view piece) {
    distinct.insert(piece);
    if (!piece.empty()) ++counts[LowerWord(piece)];
  });
  length = static_cast<std::uint32_t>(distinct.size());
  terms.reserve(counts.size());
  for (auto& [term, count] : counts) terms.emplace_back(term, count);
}

}  // namespace quillbook::site
