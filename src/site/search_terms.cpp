#include "site/search_terms.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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

// Appends the full lower-case mapping of one word to `out`, as JavaScript's
// toLowerCase: the simple mapping, except for U+0130 (two characters) and the
// capital sigma at the end of a word (final form). `cps` is room for the
// word's code points, reused between words.
void AppendLowerWord(std::string& out, std::string_view word, std::vector<utf8proc_int32_t>& cps) {
  if (std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    for (const char c : word) out.push_back(text::AsciiLower(c));
    return;
  }
  cps.clear();
  for (std::size_t i = 0; i < word.size();) cps.push_back(text::NextCodePoint(word, i));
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

// One folded word: its bytes in Scratch::folded.
struct Folded {
  std::size_t offset = 0;
  std::size_t size = 0;
};

// What PrepareField works in. Words are counted by sorting: a hash node per
// distinct word made each page hundreds of small allocations on its worker,
// where the workers queued for the allocator.
struct Scratch {
  std::vector<std::string_view> pieces;  ///< the field's pieces, as they come
  std::string folded;                    ///< the folded non-empty pieces, one after the other
  std::vector<Folded> words;             ///< each folded piece's place in `folded`
  std::vector<utf8proc_int32_t> cps;     ///< room for one word's code points
};

}  // namespace

void PrepareField(std::string_view text, std::uint32_t& length,
                  std::vector<std::pair<std::string, std::uint32_t>>& terms) {
  Scratch s;
  s.folded.reserve(text.size());
  SplitWords(text, [&](std::string_view piece) {
    s.pieces.push_back(piece);
    if (piece.empty()) return;
    const std::size_t at = s.folded.size();
    AppendLowerWord(s.folded, piece, s.cps);
    s.words.push_back({at, s.folded.size() - at});
  });
  std::sort(s.pieces.begin(), s.pieces.end());
  length = static_cast<std::uint32_t>(std::unique(s.pieces.begin(), s.pieces.end()) - s.pieces.begin());
  const std::string_view folded = s.folded;
  const auto word = [folded](const Folded& w) { return folded.substr(w.offset, w.size); };
  std::sort(s.words.begin(), s.words.end(), [&](const Folded& a, const Folded& b) { return word(a) < word(b); });
  std::size_t distinct = 0;
  for (std::size_t i = 0; i < s.words.size(); ++i) distinct += i == 0 || word(s.words[i]) != word(s.words[i - 1]);
  terms.reserve(terms.size() + distinct);
  for (std::size_t i = 0; i < s.words.size();) {
    std::size_t j = i + 1;
    while (j < s.words.size() && word(s.words[j]) == word(s.words[i])) ++j;
    terms.emplace_back(word(s.words[i]), static_cast<std::uint32_t>(j - i));
    i = j;
  }
}

}  // namespace quillbook::site
