// Scanners for what follows "<" in running text: autolinks and raw inline HTML.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillbook::markdown::detail {

/// Positions from which a closer of an HTML construct is known to be absent: a failed
/// search to the end is never repeated, so unclosed comments and the like stay linear.
struct HtmlMemo {
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  std::size_t no_comment_end_from = kUnknown;  ///< no "-->" at or after
  std::size_t no_pi_end_from = kUnknown;       ///< no "?>" at or after
  std::size_t no_cdata_end_from = kUnknown;    ///< no "]]>" at or after
  std::size_t no_gt_from = kUnknown;           ///< no ">" at or after
  std::size_t no_dquote_from = kUnknown;       ///< no '"' at or after
  std::size_t no_squote_from = kUnknown;       ///< no '\'' at or after
};

/// An autolink "<scheme:...>" or "<address@host>" at `pos` ("<"). Returns its length (0: none)
/// and sets `email` for the e-mail form.
std::size_t ScanAutolink(std::string_view text, std::size_t pos, bool& email);

/// Raw inline HTML at `pos` ("<"): open or closing tag, comment, processing instruction,
/// declaration or CDATA section. Returns its length, 0 when there is none.
std::size_t ScanHtmlInline(std::string_view text, std::size_t pos, HtmlMemo& memo);

}  // namespace quillbook::markdown::detail
