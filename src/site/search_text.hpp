// The readable text of a converted page, taken from its HTML for the search
// index: what a reader sees of it, the headings apart from the rest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillbook::site {

/// One stretch of a page in reading order: a heading and the text after it,
/// up to the next heading.
struct Section {
  std::string id;       ///< the heading's id attribute, decoded; empty: it has none
  std::string heading;  ///< the heading's text; empty for the text before the first heading
  std::string text;     ///< the text after the heading
};

/// The readable text of one converted page.
struct PageText {
  /// Its sections in reading order; the first holds the text before the first
  /// heading (no id, no heading) and is always there.
  std::vector<Section> sections{1};

  /// The text of its headings, one space between them.
  std::string Headings() const;
  /// The rest of its text, one space between sections.
  std::string Body() const;
};

/// The text of an HTML fragment: tags, comments and the content of script and
/// style elements dropped, character references decoded, white space
/// collapsed to single spaces, cut into sections at every heading (h1-h6).
/// Every tag separates words. Invalid UTF-8 becomes U+FFFD. One pass; markup
/// that is never closed ends the text.
PageText ExtractText(std::string_view html);

/// `text` with every invalid byte replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

}  // namespace quillbook::site
