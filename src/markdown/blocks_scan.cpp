// Scanners for block starts and ends (hand-written; no regular expressions).
#include "markdown/blocks_scan.hpp"

#include <array>
#include <cstring>

#include "util/text.hpp"

namespace quillbook::markdown {
namespace {

/// Whether `line` at `pos` starts with `word` (lower case ASCII), ignoring case.
bool StartsWithNoCase(std::string_view line, std::size_t pos, std::string_view word) {
  // If pos lies past the end, the subtraction wraps to a huge value and the first test passes, so
  // the second test has to reject it before any byte is read.
  if (line.size() - pos < word.size() || pos > line.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (text::AsciiLower(line[pos + i]) != word[i]) return false;
  }
  return true;
}

/// The tags of HTML block kind 1 (raw text, up to their closing tag), in lower case.
constexpr std::array<std::string_view, 4> kRawTextTags{"pre", "script", "style", "textarea"};

bool IsTagSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::size_t SkipTagSpace(std::string_view line, std::size_t i) {
  while (i < line.size() && IsTagSpace(line[i])) ++i;
  return i;
}

/// A tag name at `i` (an ASCII letter, then letters, digits and hyphens): its end, or `i`.
std::size_t ScanTagName(std::string_view line, std::size_t i) {
  // Returning i unchanged tells the caller that no name was found, since a real name always moves
  // the end forward.
  if (i >= line.size() || !IsAlpha(line[i])) return i;
  ++i;
  while (i < line.size() && (IsAlpha(line[i]) || IsDigit(line[i]) || line[i] == '-')) ++i;
  return i;
}

bool IsAttrNameStart(char c) { return IsAlpha(c) || c == '_' || c == ':'; }
bool IsAttrNameChar(char c) { return IsAlpha(c) || IsDigit(c) || c == '_' || c == '.' || c == ':' || c == '-'; }

/// An attribute value at `i`: its end, or npos.
std::size_t ScanAttrValue(std::string_view line, std::size_t i) {
  if (i >= line.size()) return std::string_view::npos;
  char q = line[i];
  if (q == '"' || q == '\'') {
    std::size_t e = line.find(q, i + 1);
    // A quoted value has to close on the same line, and its end is the byte after the closing
    // quote. An empty pair of quotes counts as a value.
    return e == std::string_view::npos ? e : e + 1;
  }
  std::size_t s = i;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '"' || c == '\'' ||
        c == '=' || c == '<' || c == '>' || c == '`' || c == '\0') {
      break;
    }
    ++i;
  }
  // An unquoted value needs at least one byte, so "a=>" fails here.
  return i == s ? std::string_view::npos : i;
}

/// The block-level tag names of HTML block kind 6, lower case, sorted.
constexpr std::array<std::string_view, 62> kBlockTags = {
    "address",  "article",    "aside",  "base",    "basefont", "blockquote", "body",     "caption",  "center",
    "col",      "colgroup",   "dd",     "details", "dialog",   "dir",        "div",      "dl",       "dt",
    "fieldset", "figcaption", "figure", "footer",  "form",     "frame",      "frameset", "h1",       "h2",
    "h3",       "h4",         "h5",     "h6",      "head",     "header",     "hr",       "html",     "iframe",
    "legend",   "li",         "link",   "main",    "menu",     "menuitem",   "nav",      "noframes", "ol",
    "optgroup", "option",     "p",      "param",   "search",   "section",    "summary",  "table",    "tbody",
    "td",       "tfoot",      "th",     "thead",   "title",    "tr",         "track",    "ul"};

bool IsBlockTag(std::string_view line, std::size_t b, std::size_t e) {
  std::size_t n = e - b;
  // The longest names in kBlockTags, such as "blockquote", have ten letters. Rejecting longer
  // names first keeps the copy below inside the buffer.
  if (n == 0 || n > 10) return false;
  char name[10];
  for (std::size_t i = 0; i < n; ++i) name[i] = text::AsciiLower(line[b + i]);
  std::string_view key(name, n);
  for (std::string_view t : kBlockTags) {
    if (t == key) return true;
  }
  return false;
}

}  // namespace

std::size_t ScanAtxHeadingStart(std::string_view line, std::size_t pos) {
  std::size_t i = pos;
  while (i < line.size() && line[i] == '#' && i - pos < 7) ++i;
  // The count stops at seven, which is enough to tell a run that is too long from a valid one of
  // six.
  std::size_t hashes = i - pos;
  if (hashes == 0 || hashes > 6) return 0;
  // "#a" is not a heading, but a "#" that ends the line is an empty one.
  if (i < line.size() && !IsSpaceOrTab(line[i])) return 0;
  while (i < line.size() && IsSpaceOrTab(line[i])) ++i;
  // The length includes the blanks after the hashes, so "## Hi" gives 3 and the heading text
  // starts there.
  return i - pos;
}

std::size_t ScanOpenCodeFence(std::string_view line, std::size_t pos) {
  if (pos >= line.size()) return 0;
  char c = line[pos];
  if (c != '`' && c != '~') return 0;
  std::size_t i = pos;
  while (i < line.size() && line[i] == c) ++i;
  std::size_t n = i - pos;
  if (n < 3) return 0;
  // With a later backtick on the line, as in "```a```", this is inline code rather than a fence.
  // Tilde fences have no such limit.
  if (c == '`' && line.find('`', i) != std::string_view::npos) return 0;
  return n;
}

std::size_t ScanCloseCodeFence(std::string_view line, std::size_t pos, char fence_char) {
  std::size_t i = pos;
  while (i < line.size() && line[i] == fence_char) ++i;
  std::size_t n = i - pos;
  if (n < 3) return 0;
  while (i < line.size() && IsSpaceOrTab(line[i])) ++i;
  // Only blanks may follow a closing fence, so "``` x" gives 0 and stays code. The length is
  // returned without being compared to that of the opening fence.
  return i == line.size() ? n : 0;
}

int ScanHtmlBlockStart(std::string_view line, std::size_t pos) {
  if (PeekAt(line, pos) != '<') return 0;
  std::size_t i = pos + 1;
  char c = PeekAt(line, i);
  if (c == '!') {
    if (StartsWithNoCase(line, i, "!--")) return 2;
    // Unlike tag names, the CDATA opener is matched in exact case.
    if (line.substr(i).starts_with("![CDATA[")) return 5;
    if (IsAlpha(PeekAt(line, i + 1))) return 4;
    return 0;
  }
  if (c == '?') return 3;
  bool closing = c == '/';
  if (closing) ++i;
  // Only an opening tag starts kind 1. "</pre>" falls through to the block tag test and gives 0
  // there, as kBlockTags does not hold that name.
  if (!closing) {
    for (std::string_view w : kRawTextTags) {
      if (StartsWithNoCase(line, i, w)) {
        char after = PeekAt(line, i + w.size());
        if (after == ' ' || after == '\t' || after == '\n' || after == '>') return 1;
      }
    }
  }
  // Digits are needed for "h1" to "h6". The name stops at a hyphen, so "<p-x>" yields "p" followed
  // by '-', which the tests below turn down.
  std::size_t e = i;
  while (e < line.size() && (IsAlpha(line[e]) || IsDigit(line[e]))) ++e;
  if (!IsBlockTag(line, i, e)) return 0;
  char after = PeekAt(line, e);
  if (after == ' ' || after == '\t' || after == '\n' || after == '>') return 6;
  if (after == '/' && PeekAt(line, e + 1) == '>') return 6;
  return 0;
}

bool ScanHtmlBlockStart7(std::string_view line, std::size_t pos) {
  if (PeekAt(line, pos) != '<') return false;
  std::size_t i = pos + 1;
  const bool closing = PeekAt(line, i) == '/';
  if (closing) ++i;
  const std::size_t e = ScanTagName(line, i);
  if (e == i) return false;
  // The names of kind 1 start no kind 7 block, neither as open nor as closing tags.
  for (std::string_view w : kRawTextTags) {
    // Comparing lengths as well keeps longer names that merely begin with one of these, such as
    // "<prefix>", eligible.
    if (e - i == w.size() && StartsWithNoCase(line, i, w)) return false;
  }
  if (closing) {
    i = SkipTagSpace(line, e);
    if (PeekAt(line, i) != '>') return false;
    ++i;
  } else {
    i = e;
    for (;;) {
      std::size_t j = SkipTagSpace(line, i);
      // Each attribute needs a blank before it, so j == i ends the list. In "<a href="x" b>" the
      // value ends at 11, "b" is read at 12, and the next pass stops at the '>' at 13.
      if (j == i || j >= line.size() || !IsAttrNameStart(line[j])) {
        i = j;
        break;
      }
      std::size_t k = j + 1;
      while (k < line.size() && IsAttrNameChar(line[k])) ++k;
      std::size_t m = SkipTagSpace(line, k);
      if (PeekAt(line, m) == '=') {
        m = SkipTagSpace(line, m + 1);
        std::size_t v = ScanAttrValue(line, m);
        if (v == std::string_view::npos) return false;
        i = v;
      } else {
        // Resuming at k rather than m leaves the blanks after a bare name unread. In "<a b c>"
        // they are the separator that the next pass requires before "c".
        i = k;
      }
    }
    if (PeekAt(line, i) == '/') ++i;
    if (PeekAt(line, i) != '>') return false;
    ++i;
  }
  while (i < line.size() && IsSpaceOrTab(line[i])) ++i;
  // The tag must stand alone: anything but blanks after it means no kind 7 block.
  return i == line.size();
}

bool ScanHtmlBlockEnd(std::string_view line, std::size_t pos, int kind) {
  std::string_view rest = pos < line.size() ? line.substr(pos) : std::string_view();
  switch (kind) {
    case 1:
      for (std::size_t i = rest.find("</"); i != std::string_view::npos; i = rest.find("</", i + 1)) {
        // Any of the four closing tags ends the block, whichever one opened it, so "</style>" also
        // ends a block begun by "<pre>".
        for (std::string_view w : kRawTextTags) {
          if (StartsWithNoCase(rest, i + 2, w) && PeekAt(rest, i + 2 + w.size()) == '>') return true;
        }
      }
      return false;
    case 2: return rest.find("-->") != std::string_view::npos;
    case 3: return rest.find("?>") != std::string_view::npos;
    case 4: return rest.find('>') != std::string_view::npos;
    case 5: return rest.find("]]>") != std::string_view::npos;
    // Kinds 6 and 7 have no closing text to look for; in CommonMark a blank line ends them.
    default: return false;
  }
}

int ScanSetextHeadingLine(std::string_view line, std::size_t pos) {
  char c = PeekAt(line, pos);
  if (c != '=' && c != '-') return 0;
  std::size_t i = pos;
  while (i < line.size() && line[i] == c) ++i;
  while (i < line.size() && IsSpaceOrTab(line[i])) ++i;
  // The run must be unbroken, so "- - -" gives 0 here, while a single "=" or "-" is enough.
  if (i != line.size()) return 0;
  return c == '=' ? 1 : 2;
}

ListMarker ScanListMarker(std::string_view line, std::size_t pos, bool interrupts_paragraph) {
  // The length is set only in the last step. An early return may already have filled in the marker
  // or start, so success shows in the length alone.
  ListMarker m;
  std::size_t i = pos;
  char c = PeekAt(line, i);
  if (c == '*' || c == '-' || c == '+') {
    ++i;
    m.marker = c;
  } else if (IsDigit(c)) {
    int start = 0;
    int digits = 0;
    do {
      // At most nine digits are read, so the largest start is 999999999, which fits a 32-bit int.
      start = start * 10 + (line[i] - '0');
      ++i;
      ++digits;
    } while (digits < 9 && IsDigit(PeekAt(line, i)));
    if (IsDigit(PeekAt(line, i))) return m;  // more than nine digits
    // A wrapped paragraph line that happens to begin with "1986." stays text, because only a list
    // starting at 1 may interrupt a paragraph.
    if (interrupts_paragraph && start != 1) return m;
    char d = PeekAt(line, i);
    if (d != '.' && d != ')') return m;
    ++i;
    m.ordered = true;
    m.marker = d;
    m.start = start;
  } else {
    return m;
  }
  // A marker is followed by a space, a tab or the end of the line.
  if (const char after = PeekAt(line, i); !IsSpaceOrTab(after) && after != '\n') return m;
  if (interrupts_paragraph) {
    std::size_t j = i;
    while (j < line.size() && IsSpaceOrTab(line[j])) ++j;
    // An empty item cannot interrupt a paragraph, so a lone "*" below text does not start a list.
    if (j >= line.size()) return m;
  }
  // The blanks after the marker are not counted: "12) x" gives 3.
  m.length = i - pos;
  return m;
}

}  // namespace quillbook::markdown
