// Heading ids: the slug of a heading's text and the ids given out in one document.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "markdown/node.hpp"

namespace quillbook::markdown {

/// The slug of a heading's text: every character in its simple lower-case
/// form; letters, marks and digits of any script, "-" and "_" kept, each
/// space (U+0020) written as "-", everything else dropped. Invalid bytes are
/// dropped too.
std::string HeadingSlug(std::string_view text);

/// Appends the text a reader sees in `heading`: the text of its inline nodes
/// (emphasis, links and code included), without raw HTML, images and breaks.
void AppendHeadingText(const Node* heading, std::string& out);

/// The ids of one document's headings. The first heading of a slug gets the
/// slug itself; a repeat gets "-1", "-2" and so on appended, the first number
/// whose id is still free. Reserved ids (those the page around the fragment
/// holds) count as taken from the start; they must outlive the object.
class HeadingIds {
 public:
  explicit HeadingIds(std::span<const std::string_view> reserved);
  /// The id of the next heading whose slug is `slug`; empty (no id) for an
  /// empty slug.
  std::string Take(std::string slug);

 private:
  /// Whether `id` is reserved or was given out.
  bool Taken(const std::string& id) const;

  /// The ids the page holds; looked up in place, not copied, as every page
  /// makes its own HeadingIds and most pages have few headings.
  std::span<const std::string_view> reserved_;
  std::unordered_set<std::string> taken_;           ///< every id given out
  std::unordered_map<std::string, unsigned> next_;  ///< per slug: the number its next repeat tries first
};

}  // namespace quillbook::markdown
