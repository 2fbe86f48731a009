// Test helper: parses one paragraph's text with the inline parser and prints the inline tree
// in a compact HTML-like form (independent of the converter's renderer).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "markdown/inlines.hpp"

namespace quillbook::markdown::testing {

/// What a case sets up around the text.
struct InlineSetup {
  bool extensions = true;              ///< the dialect's inline extensions
  std::vector<std::string> footnotes;  ///< labels of defined footnotes
  std::string definitions;             ///< a paragraph of link reference definitions parsed first
};

/// Parses `text` and prints its inlines: text escaped (&amp; &lt; &gt; &quot;), <em>, <strong>,
/// <del>, <code>, <a href="" title="">, <img src="" title="">alt</img>, <br> (hard), "\n" (soft),
/// raw HTML as is, <fn label> for a footnote reference. Walks the tree without recursion.
std::string RenderInlines(std::string_view text, const InlineSetup& setup = {});

}  // namespace quillbook::markdown::testing
