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
  for (char c : std::string_view("-_.+!*(),%#@?=;:/$~")) t[static_cast<unsigned char>(c)] = true;
  return t;
}
constexpr auto kHrefSafe = MakeHrefSafe();

#ifdef __SSE2__
/// Bit k set where byte k of the 16 at `p` is one of the four.
unsigned Specials16(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hit =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(v, _mm_set1_epi8('<'))),
                   _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')), _mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

/// The same for the 8 bytes at `p`.
unsigned Specials8(const char* p) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  const __m128i hit =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(v, _mm_set1_epi8('<'))),
                   _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')), _mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
  return static_cast<unsigned>(_mm_movemask_epi8(hit)) & 0xFFu;
}
#endif

}  // namespace

void EscapeHtml(std::string_view text, std::string& out) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t run = 0;  // the first byte not appended yet
  // Appends the plain bytes before `at` and the entity of the byte at `at`.
  auto entity = [&](std::size_t at) {
    out.append(data + run, at - run);
    out.append(kHtmlEntities[kHtml[static_cast<unsigned char>(data[at])]]);
    run = at + 1;
  };
  std::size_t i = 0;
#ifdef __SSE2__
  // Most text holds none of the four: 16 bytes are looked at in one step,
  // and the last few with loads that overlap bytes already looked at (every
  // load stays inside the text), so short texts need no byte loop either.
  for (; i + 16 <= size; i += 16) {
    for (unsigned m = Specials16(data + i); m != 0; m &= m - 1) entity(i + static_cast<std::size_t>(__builtin_ctz(m)));
  }
  if (const std::size_t rest = size - i; rest >= 8 || size >= 16) {
    // Bit k: byte i + k.
    unsigned m = size >= 16 ? Specials16(data + size - 16) >> (16 - rest)
                            : Specials8(data + i) | Specials8(data + size - 8) << (rest - 8);
    for (; m != 0; m &= m - 1) entity(i + static_cast<std::size_t>(__builtin_ctz(m)));
    i = size;
  }
#endif
  for (; i < size; ++i) {
    if (kHtml[static_cast<unsigned char>(data[i])] != 0) entity(i);
  }
  out.append(data + run, size - run);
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
