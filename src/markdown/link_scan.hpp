// Scanners for the parts of links: destinations, titles and labels (shared by inline links
// and link reference definitions).
#pragma once

#include <cstddef>
#include <string_view>

namespace quillbook::markdown::detail {

/// Longest link label in bytes (CommonMark allows at most 999 characters between the brackets).
inline constexpr std::size_t kMaxLabelLength = 999;
/// Deepest nesting of unescaped parentheses in a destination without "<>" (as cmark).
inline constexpr int kMaxDestinationParens = 32;

/// Positions after which a closing quote of a title cannot be found; lets repeated failed
/// scans of unclosed titles stop at once, keeping the inline parser linear.
struct TitleMemo {
  std::size_t no_double_quote_from = static_cast<std::size_t>(-1);  ///< no closing '"' at or after
  std::size_t no_single_quote_from = static_cast<std::size_t>(-1);  ///< no closing '\'' at or after
  std::size_t no_paren_from = static_cast<std::size_t>(-1);         ///< no closing ')' at or after
};

/// Skips spaces, tabs and line feeds from `pos`; returns the first other position.
std::size_t SkipSpaceAndNewlines(std::string_view text, std::size_t pos);
/// Skips spaces and tabs from `pos`.
std::size_t SkipSpaces(std::string_view text, std::size_t pos);

/// A link destination at `pos`: "<...>" or a run of non-space characters with balanced
/// parentheses. On success returns true, sets `dest` (raw, without the angle brackets) and
/// `end` (the position after it). A run form may be empty (`dest` empty, `end` == `pos`).
bool ScanLinkDestination(std::string_view text, std::size_t pos, std::string_view& dest, std::size_t& end,
                         bool& pointy);

/// A link title at `pos` ('"', '\'' or '('). On success returns true, sets `title` (raw,
/// without the delimiters) and `end` (after the closing delimiter).
bool ScanLinkTitle(std::string_view text, std::size_t pos, std::string_view& title, std::size_t& end, TitleMemo& memo);

/// A link label at `pos` ('['): up to the first unescaped ']' with no unescaped '[' before it
/// and at most kMaxLabelLength bytes. On success sets `label` (raw inner text) and `end`.
bool ScanLinkLabel(std::string_view text, std::size_t pos, std::string_view& label, std::size_t& end);

/// True when `label` holds a character other than space, tab or line feed.
bool HasNonSpace(std::string_view label);

}  // namespace quillbook::markdown::detail
