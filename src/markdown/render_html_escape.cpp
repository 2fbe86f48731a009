// Table-driven escaping: runs of plain bytes are appended in one piece.
#include "markdown/render_html_escape.hpp"

#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quillbook::markdown {
namespace {

/// Per byte: 0 plain, 1 "&", 2 "<", 3 ">", 4 '"'.
constexpr std::array<unsigned char, 256> MakeHtmlTable() {
  // The values index kHtmlEntities, so the two must be changed together. Zero marks a plain byte,
  // which is why the first entity is empty and never appended.
  std::array<unsigned char, 256> t{};
  t['&'] = 1;
  t['<'] = 2;
  t['>'] = 3;
  t['"'] = 4;
  return t;
}
constexpr auto kHtml = MakeHtmlTable();
constexpr std::string_view kHtmlEntities[] = {"", "&amp;", "&lt;", "&gt;", "&quot;"};

/// Bytes written unchanged in a destination: letters, digits and -_.+!*(),%#@?=;:/$~
constexpr std::array<bool, 256> MakeHrefSafe() {
  std::array<bool, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
  // "&" and "'" are left out on purpose of this set, because EscapeHref gives them entities; "%"
  // is in it, so "%20" is not encoded twice.
  for (char c : std::string_view("-_.+!*(),%#@?=;:/$~")) t[static_cast<unsigned char>(c)] = true;
  return t;
}
constexpr auto kHrefSafe = MakeHrefSafe();

}  // namespace

void EscapeHtml(std::string_view text, std::string& out) {
  const char* p = text.data();
  const char* end = p + text.size();
  // The bytes from `run` to `p` are plain but not yet appended. For "a<b", the "<" flushes "a",
  // adds "&lt;" and moves `run` to 2; the append after the loop writes "b".
  const char* run = p;
#ifdef __SSE2__
  // Skip 16 plain bytes at a time: most text holds none of the four.
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i gt = _mm_set1_epi8('>');
  const __m128i quot = _mm_set1_epi8('"');
#endif
  while (p < end) {
#ifdef __SSE2__
    // The load reads 16 bytes, so a shorter tail must go through the table byte by byte.
    if (end - p >= 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)),
                                 _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, quot)));
      int mask = _mm_movemask_epi8(hit);
      if (mask == 0) {
        p += 16;
        continue;
      }
      // Bit i of the mask stands for byte i, so the lowest set bit is the first special byte: for
      // "ab&" at the front, bit 2 is set and p moves by 2. The mask is nonzero here, as
      // __builtin_ctz requires.
      p += __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    unsigned char k = kHtml[static_cast<unsigned char>(*p)];
    if (k != 0) {
      out.append(run, static_cast<std::size_t>(p - run));
      out.append(kHtmlEntities[k]);
      run = p + 1;
    }
    ++p;
  }
  out.append(run, static_cast<std::size_t>(end - run));
}

void EscapeHref(std::string_view url, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char* p = url.data();
  const char* end = p + url.size();
  const char* run = p;
  while (p < end) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (!kHrefSafe[c]) {
      out.append(run, static_cast<std::size_t>(p - run));
      if (c == '&') {
        out.append("&amp;");
      } else if (c == '\'') {
        out.append("&#x27;");
      } else {
        // Each byte is encoded by itself: a space (0x20) becomes "%20", and a two-byte UTF-8
        // character such as C3 A9 becomes "%C3%A9". `c` must be unsigned for both hex indexes to
        // stay within 0 to 15. The array has no terminator, hence the explicit length.
        char enc[3] = {'%', kHex[c >> 4], kHex[c & 15]};
        out.append(enc, 3);
      }
      run = p + 1;
    }
    ++p;
  }
  out.append(run, static_cast<std::size_t>(end - run));
}

bool IsDangerousUrl(std::string_view url) {
  // Only the url is lowered, so prefixes must be given in lower case; "JavaScript:x" then matches.
  auto starts = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (c != prefix[i]) return false;
    }
    return true;
  };
  if (starts("javascript:") || starts("vbscript:") || starts("file:")) return true;
  if (!starts("data:")) return false;
  // Among data: urls only these four image types pass, so "data:text/html" yields true and
  // "data:image/png;base64," yields false.
  return !(starts("data:image/png") || starts("data:image/gif") || starts("data:image/jpeg") ||
           starts("data:image/webp"));
}

}  // namespace quillbook::markdown
