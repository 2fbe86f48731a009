// The readable text of a converted page, taken from its HTML for the search
// index: what a reader sees of it, the headings apart from the rest.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillbook::site {

/// The readable text of one converted page.
struct PageText {
  std::string headings;  ///< the text of its headings, one space between them
  std::string body;      ///< the rest of its text
};

/// The text of an HTML fragment: tags, comments and the content of script and
/// style elements dropped, character references decoded, white space
/// collapsed to single spaces. Every tag separates words. Invalid UTF-8
/// becomes U+FFFD. One pass; markup that is never closed ends the text.
PageText ExtractText(std::string_view html);

/// The start of `body` shown under a search result: at most `limit`
/// characters, cut at a space where one is near, with "…" when cut.
std::string Excerpt(std::string_view body, std::size_t limit = 160);

/// `text` with every invalid byte replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

}  // namespace quillbook::site
