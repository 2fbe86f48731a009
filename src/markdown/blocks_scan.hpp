// Scanners for the starts and ends of block constructs, on one line of text.
// Every scanner looks at `line` (without its line ending) from byte `pos`;
// the end of the line counts as a line feed.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillbook::markdown {

inline bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
/// Space, tab, line feed, vertical tab, form feed, carriage return.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsAlpha(char c) { return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }
/// The byte at `pos`, or '\n' past the end of the line.
inline char PeekAt(std::string_view line, std::size_t pos) { return pos < line.size() ? line[pos] : '\n'; }

/// "#" to "######" then space, tab or end: the length of the hashes and the
/// blanks after them, or 0.
std::size_t ScanAtxHeadingStart(std::string_view line, std::size_t pos);
/// An opening code fence: the length of the run of backticks or tildes, or 0.
std::size_t ScanOpenCodeFence(std::string_view line, std::size_t pos);
/// A closing code fence of `fence_char`: the length of the run, or 0.
std::size_t ScanCloseCodeFence(std::string_view line, std::size_t pos, char fence_char);
/// HTML block start conditions 1 to 6: the kind, or 0.
int ScanHtmlBlockStart(std::string_view line, std::size_t pos);
/// HTML block start condition 7 (a complete open or closing tag alone on the line).
bool ScanHtmlBlockStart7(std::string_view line, std::size_t pos);
/// Whether the line holds the end condition of HTML block kind 1 to 5.
bool ScanHtmlBlockEnd(std::string_view line, std::size_t pos, int kind);
/// A setext underline: 1 for "=", 2 for "-", 0 for none.
int ScanSetextHeadingLine(std::string_view line, std::size_t pos);

/// What a list marker says about its list.
struct ListMarker {
  bool ordered = false;
  char marker = 0;         ///< bullet character, or the delimiter "." or ")" of an ordered list
  int start = 0;           ///< ordered lists: the number
  std::size_t length = 0;  ///< bytes of the marker
};
/// A list marker at `pos`; `interrupts_paragraph` applies the stricter rules
/// for a marker that would interrupt a paragraph. Length 0: none.
ListMarker ScanListMarker(std::string_view line, std::size_t pos, bool interrupts_paragraph);

}  // namespace quillbook::markdown
