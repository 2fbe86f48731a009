// Autolinks and raw inline HTML, scanned by hand (no regular expressions).
#include "markdown/html_scan.hpp"

#include <cstring>

#include "markdown/inline_chars.hpp"

namespace quillbook::markdown::detail {
namespace {

// Measures the constructs that can follow "<" in running text: each scanner takes the position of
// the "<" and returns the length of the whole construct, or 0 when it is not one. ScanAutolink
// tries the URI form and then the e-mail form. ScanHtmlInline chooses by the byte after "<" and
// leaves everything but "!" and "?" to ScanTag. Searches for a distant closer go through
// FindCloser, which records failures in the caller's HtmlMemo, so one memo must serve one text
// only.
bool IsEmailLocalChar(unsigned char c) {
  // strchr also finds the terminating zero of its string, so without the test for 0 a zero byte in
  // the text would count as an address character.
  return IsAsciiAlnum(c) || (c != 0 && std::strchr(".!#$%&'*+/=?^_`{|}~-", c) != nullptr);
}

std::size_t ScanUriAutolink(std::string_view text, std::size_t pos) {
  const std::size_t n = text.size();
  std::size_t i = pos + 1;
  if (i >= n || !IsAsciiAlpha(static_cast<unsigned char>(text[i]))) return 0;
  std::size_t scheme_start = i;
  ++i;
  // Counting stops at 33, one past the longest scheme accepted, so an overlong one fails the
  // length test without being read to its end.
  while (i < n && i - scheme_start < 33) {
    auto c = static_cast<unsigned char>(text[i]);
    if (IsAsciiAlnum(c) || c == '+' || c == '.' || c == '-') {
      ++i;
    } else {
      break;
    }
  }
  std::size_t scheme_len = i - scheme_start;
  if (scheme_len < 2 || scheme_len > 32 || i >= n || text[i] != ':') return 0;
  ++i;
  while (i < n) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '>') return i + 1 - pos;
    // The comparison is on unsigned bytes, so UTF-8 bytes from 0x80 up pass while blanks and
    // control bytes end the attempt. Nothing is required after the colon: "<ab:>" matches with
    // length 5.
    if (c == '<' || c <= ' ' || c == 0x7F) return 0;
    ++i;
  }
  return 0;
}

std::size_t ScanEmailAutolink(std::string_view text, std::size_t pos) {
  const std::size_t n = text.size();
  std::size_t i = pos + 1;
  std::size_t local_start = i;
  while (i < n && IsEmailLocalChar(static_cast<unsigned char>(text[i]))) ++i;
  if (i == local_start || i >= n || text[i] != '@') return 0;
  ++i;
  // One or more labels separated by ".": alphanumeric at both ends, hyphens inside, at most 63.
  while (true) {
    std::size_t label_start = i;
    while (i < n && i - label_start < 64 && (IsAsciiAlnum(static_cast<unsigned char>(text[i])) || text[i] == '-')) {
      ++i;
    }
    std::size_t len = i - label_start;
    // The empty case must be tested first: `label_start` may equal `n`, and the byte at `i - 1`
    // would then be the "@" or "." before the label. It also rejects a trailing dot, as in
    // "<a@b.>".
    if (len == 0 || len > 63 || text[label_start] == '-' || text[i - 1] == '-') return 0;
    if (i < n && text[i] == '.') {
      ++i;
      continue;
    }
    if (i < n && text[i] == '>') return i + 1 - pos;
    return 0;
  }
}

/// Spaces, tabs and line feeds from `i`.
std::size_t SkipWs(std::string_view text, std::size_t i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  return i;
}

/// Searches `needle` from `from`, remembering in `no_from` that a search to the end failed.
std::size_t FindCloser(std::string_view text, std::size_t from, std::string_view needle, std::size_t& no_from) {
  // A failed search from 10 answers every later one from 10 or beyond. One from 5 still runs, and
  // lowers the mark to 5 if it fails too. The initial kUnknown is the largest value, so it blocks
  // no real position.
  if (from >= no_from) return std::string_view::npos;
  std::size_t at = text.find(needle, from);
  if (at == std::string_view::npos) no_from = from;
  return at;
}

std::size_t ScanTag(std::string_view text, std::size_t pos, HtmlMemo& memo) {
  const std::size_t n = text.size();
  std::size_t i = pos + 1;
  bool closing = false;
  if (i < n && text[i] == '/') {
    closing = true;
    ++i;
  }
  if (i >= n || !IsAsciiAlpha(static_cast<unsigned char>(text[i]))) return 0;
  while (i < n && (IsAsciiAlnum(static_cast<unsigned char>(text[i])) || text[i] == '-')) ++i;
  if (closing) {
    i = SkipWs(text, i);
    return (i < n && text[i] == '>') ? i + 1 - pos : 0;
  }
  // Each round reads one attribute or ends the tag. In `<a b="c">` at 0 the name ends at 2, the
  // attribute starts at 3, its closing quote is at 7, and the next round finds ">" at 8 and
  // returns 9.
  while (true) {
    std::size_t ws_end = SkipWs(text, i);
    if (ws_end >= n) return 0;
    char c = text[ws_end];
    if (c == '>') return ws_end + 1 - pos;
    if (c == '/') return (ws_end + 1 < n && text[ws_end + 1] == '>') ? ws_end + 2 - pos : 0;
    // An attribute needs white space before it.
    if (ws_end == i) return 0;
    auto a = static_cast<unsigned char>(c);
    if (!(IsAsciiAlpha(a) || a == '_' || a == ':')) return 0;
    i = ws_end + 1;
    while (i < n) {
      auto b = static_cast<unsigned char>(text[i]);
      if (IsAsciiAlnum(b) || b == '_' || b == '.' || b == ':' || b == '-') {
        ++i;
      } else {
        break;
      }
    }
    // Optional value specification.
    std::size_t eq = SkipWs(text, i);
    // Without "=" `i` stays right after the attribute name, so the blanks just skipped still count
    // as the white space the next attribute needs, as in "<a b c>".
    if (eq < n && text[eq] == '=') {
      std::size_t v = SkipWs(text, eq + 1);
      if (v >= n) return 0;
      char q = text[v];
      if (q == '"' || q == '\'') {
        std::size_t& no_from = q == '"' ? memo.no_dquote_from : memo.no_squote_from;
        // The needle is a view of the opening quote itself. The value may hold ">" and line feeds,
        // since only the same quote ends it.
        std::size_t close = FindCloser(text, v + 1, std::string_view(&text[v], 1), no_from);
        if (close == std::string_view::npos) return 0;
        i = close + 1;
      } else {
        std::size_t start = v;
        while (v < n) {
          auto b = static_cast<unsigned char>(text[v]);
          if (b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\f' || b == '"' || b == '\'' || b == '=' ||
              b == '<' || b == '>' || b == '`') {
            break;
          }
          ++v;
        }
        // An unquoted value cannot be empty, so "<a b=>" is no tag.
        if (v == start) return 0;
        i = v;
      }
    }
  }
}

}  // namespace

std::size_t ScanAutolink(std::string_view text, std::size_t pos, bool& email) {
  // The two forms exclude each other: a URI needs ":" right after its scheme, and ":" is not an
  // address character. `email` is left untouched when neither matches.
  if (std::size_t len = ScanUriAutolink(text, pos)) {
    email = false;
    return len;
  }
  if (std::size_t len = ScanEmailAutolink(text, pos)) {
    email = true;
    return len;
  }
  return 0;
}

std::size_t ScanHtmlInline(std::string_view text, std::size_t pos, HtmlMemo& memo) {
  const std::size_t n = text.size();
  std::size_t i = pos + 1;
  if (i >= n) return 0;
  char c = text[i];
  if (c == '!') {
    std::string_view rest = text.substr(i + 1);
    if (rest.starts_with("--")) {
      // "<!-->" and "<!--->" are complete comments.
      if (rest.starts_with("-->")) return 5;
      if (rest.starts_with("--->")) return 6;
      // The search starts just past "<!--", so the opening hyphens cannot be part of the closer;
      // the two short forms above therefore need their own tests.
      std::size_t close = FindCloser(text, i + 3, "-->", memo.no_comment_end_from);
      return close == std::string_view::npos ? 0 : close + 3 - pos;
    }
    if (rest.starts_with("[CDATA[")) {
      std::size_t close = FindCloser(text, i + 8, "]]>", memo.no_cdata_end_from);
      return close == std::string_view::npos ? 0 : close + 3 - pos;
    }
    if (!rest.empty() && IsAsciiAlpha(static_cast<unsigned char>(rest[0]))) {
      std::size_t close = FindCloser(text, i + 1, ">", memo.no_gt_from);
      return close == std::string_view::npos ? 0 : close + 1 - pos;
    }
    return 0;
  }
  if (c == '?') {
    // Starting after the "?" keeps it from serving as its own closer: "<?>" alone is not complete.
    std::size_t close = FindCloser(text, i + 1, "?>", memo.no_pi_end_from);
    return close == std::string_view::npos ? 0 : close + 2 - pos;
  }
  return ScanTag(text, pos, memo);
}

}  // namespace quillbook::markdown::detail
