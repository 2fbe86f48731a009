// Settings of one Markdown conversion.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/local_links.hpp"

namespace quillbook::markdown {

/// A heading as the converter wrote it.
struct HeadingEntry {
  int level = 0;     ///< 1 to 6
  std::string id;    ///< its id (never empty)
  std::string text;  ///< the text a reader sees (AppendHeadingText), unescaped
};

/// Renderer and dialect settings; the pages use the defaults, except that
/// they turn on md_links_as_html and heading_ids.
struct Options {
  bool hard_wraps = true;  ///< every line end inside block text becomes <br>
  bool xhtml = false;      ///< write <br />, <hr />, <img ... /> instead of HTML forms
  bool unsafe = true;      ///< copy raw HTML and keep every link destination
  bool extensions = true;  ///< tables, strikethrough, task lists, extended autolinks, footnotes, definition lists
  /// A link to a local file whose path ends in ".md" (no scheme, no host)
  /// points at the page made from it: ".md" becomes ".html", query and
  /// fragment kept. A Markdown file is never published under its own name.
  bool md_links_as_html = false;
  /// With md_links_as_html: a local link to a folder that has a page points
  /// at that page (fragment and query kept).
  FolderLinks folder_links;
  /// Headings carry ids made from their text (HeadingSlug, repeats numbered).
  bool heading_ids = false;
  /// With heading_ids: ids the page around the fragment holds, never given to a heading.
  std::span<const std::string_view> reserved_ids;
  /// With heading_ids: h2 to h4 end in a link to themselves that carries this
  /// label (its mark comes from the stylesheet); empty: no such link.
  std::string_view heading_link_label;
  /// With heading_ids: every heading that got an id is appended here, in order.
  std::vector<HeadingEntry>* headings = nullptr;
};

}  // namespace quillbook::markdown
