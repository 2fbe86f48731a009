// Link destinations, titles and labels.
#include "markdown/link_scan.hpp"

#include "markdown/inline_chars.hpp"

namespace quillbook::markdown::detail {

// Each scanner reads from a given position and, on success, hands back an end offset and a raw
// view into the same text; nothing is copied and escapes stay in place for the caller to resolve.
// MatchInlineLink chains them, starting each step at the previous end. Output parameters are
// written only just before returning true. The one state kept between calls is the caller's
// TitleMemo, whose offsets hold only for the text they were recorded on.
std::size_t SkipSpaceAndNewlines(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n')) ++pos;
  return pos;
}

std::size_t SkipSpaces(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  return pos;
}

bool ScanLinkDestination(std::string_view text, std::size_t pos, std::string_view& dest, std::size_t& end,
                         bool& pointy) {
  const std::size_t n = text.size();
  std::size_t i = pos;
  if (i < n && text[i] == '<') {
    ++i;
    while (i < n) {
      char c = text[i];
      if (c == '>') {
        dest = text.substr(pos + 1, i - pos - 1);
        end = i + 1;
        pointy = true;
        return true;
      }
      if (c == '\n' || c == '<') return false;
      // Stepping over both bytes keeps an escaped ">" or "<" from ending the scan.
      if (c == '\\' && i + 1 < n && IsAsciiPunct(static_cast<unsigned char>(text[i + 1]))) {
        i += 2;
      } else {
        ++i;
      }
    }
    // There is no fallback to the run form once "<" has opened the destination.
    return false;
  }
  int depth = 0;
  while (i < n) {
    // Unsigned, so UTF-8 bytes from 0x80 up do not compare below the space and end the
    // destination.
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\' && i + 1 < n && IsAsciiPunct(static_cast<unsigned char>(text[i + 1]))) {
      i += 2;
    } else if (c == '(') {
      // The 32nd open level is still accepted, the 33rd fails.
      if (++depth > kMaxDestinationParens) return false;
      ++i;
    } else if (c == ')') {
      // An unmatched ")" is left for the caller: from the "a" in "(a(b)c)", the destination is
      // "a(b)c".
      if (depth == 0) break;
      --depth;
      ++i;
    } else if (c <= ' ' || c == 0x7F) {
      break;
    } else {
      ++i;
    }
  }
  // A blank inside open parentheses ends the run early, so "a(b c)" fails here.
  if (depth != 0) return false;
  dest = text.substr(pos, i - pos);
  end = i;
  pointy = false;
  return true;
}

bool ScanLinkTitle(std::string_view text, std::size_t pos, std::string_view& title, std::size_t& end, TitleMemo& memo) {
  const std::size_t n = text.size();
  if (pos >= n) return false;
  char open = text[pos];
  char close;
  std::size_t* no_close_from;
  if (open == '"') {
    close = '"';
    no_close_from = &memo.no_double_quote_from;
  } else if (open == '\'') {
    close = '\'';
    no_close_from = &memo.no_single_quote_from;
  } else if (open == '(') {
    close = ')';
    no_close_from = &memo.no_paren_from;
  } else {
    return false;
  }
  // A failed scan whose content began at 5 records 5, so later ones from 5 on fail without
  // rereading the tail.
  if (pos + 1 >= *no_close_from) return false;
  std::size_t i = pos + 1;
  while (i < n) {
    char c = text[i];
    if (c == '\\' && i + 1 < n && IsAsciiPunct(static_cast<unsigned char>(text[i + 1]))) {
      i += 2;
      continue;
    }
    if (c == close) {
      title = text.substr(pos + 1, i - pos - 1);
      end = i + 1;
      return true;
    }
    // Unlike in destinations, parentheses do not nest: "(a(b))" fails, "(a\(b)" passes.
    if (open == '(' && c == '(') return false;
    ++i;
  }
  // No closing delimiter up to the end: no later title of this kind can close either.
  // (For "(", an unescaped "(" would have stopped the scan earlier, so the memo only
  // records a scan that reached the end.)
  if (pos + 1 < *no_close_from) *no_close_from = pos + 1;
  return false;
}

bool ScanLinkLabel(std::string_view text, std::size_t pos, std::string_view& label, std::size_t& end) {
  const std::size_t n = text.size();
  if (pos >= n || text[pos] != '[') return false;
  std::size_t i = pos + 1;
  while (i < n) {
    char c = text[i];
    // Checked on every round, so an unclosed "[" costs about a thousand bytes at most, not the
    // rest of the text.
    if (i - pos - 1 > kMaxLabelLength) return false;
    if (c == '\\' && i + 1 < n && IsAsciiPunct(static_cast<unsigned char>(text[i + 1]))) {
      i += 2;
      continue;
    }
    if (c == '[') return false;
    if (c == ']') {
      if (i - pos - 1 > kMaxLabelLength) return false;
      label = text.substr(pos + 1, i - pos - 1);
      end = i + 1;
      return true;
    }
    ++i;
  }
  return false;
}

// An empty label also gives false, which lets HandleCloseBracket treat "[]" as a collapsed
// reference.
bool HasNonSpace(std::string_view label) {
  for (char c : label) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return true;
  }
  return false;
}

}  // namespace quillbook::markdown::detail
